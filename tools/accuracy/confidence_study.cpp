#include "tools/accuracy/confidence_study.h"

#include <algorithm>
#include <cstdio>

#include "engine/bubble_grading.h"

namespace quorvel::accuracy {

namespace {

constexpr double kShareBin = 0.05;
constexpr int kShareBins = 21;  // 0.00 .. 1.00
constexpr double kWantedCertainShare = 0.99;

std::vector<int> Histogram(const std::vector<double>& shares) {
  std::vector<int> bins(kShareBins, 0);
  for (double s : shares) {
    const int bin = std::clamp(static_cast<int>(s / kShareBin), 0, kShareBins - 1);
    ++bins[static_cast<size_t>(bin)];
  }
  return bins;
}

double Percent(int part, int whole) {
  return whole == 0 ? 0.0 : 100.0 * part / whole;
}

}  // namespace

void ConfidenceStudy::Add(const FrameResult& result) {
  ++frames_;
  if (!result.located) return;
  const int64_t threshold = FillThreshold(result.graded);
  if (threshold <= 0) return;
  Sheet sheet;
  sheet.misread = !result.allRight || result.wrongScore;
  for (size_t i = 0; i < result.graded.size(); ++i) {
    const QuestionItem& q = result.graded[i];
    const int marked = i < result.answers.size() ? result.answers[i] : 0;
    const double area = static_cast<double>(q.boxWidth) * q.boxHeight;
    for (size_t k = 0; k < q.bubbles.size(); ++k) {
      const int32_t count = q.bubbles[k].darkCount;
      sheet.ratios.push_back(1000.0 * count / static_cast<double>(threshold));
      if (area <= 0) continue;
      (marked & (1 << k) ? filledShares_ : emptyShares_).push_back(count / area);
    }
  }
  std::sort(sheet.ratios.begin(), sheet.ratios.end());
  sheets_.push_back(std::move(sheet));
}

ConfidenceStudy::Figures ConfidenceStudy::Evaluate(const ConfidenceBand& band) const {
  Figures f;
  for (const Sheet& s : sheets_) {
    // Certain when no bubble lies in [lower, upper] (in units of the threshold).
    const auto first = std::lower_bound(s.ratios.begin(), s.ratios.end(), band.lowerPermille);
    const bool certain = first == s.ratios.end() || *first > band.upperPermille;
    if (s.misread) {
      ++f.misread;
      if (certain) ++f.misreadCertain;
    } else {
      ++f.right;
      if (certain) ++f.rightCertain;
    }
  }
  return f;
}

ConfidenceBand ConfidenceStudy::Print(const ConfidenceBand& current) const {
  std::printf("confidence: %d frames, %zu located\n", frames_, sheets_.size());
  const std::vector<int> filled = Histogram(filledShares_);
  const std::vector<int> empty = Histogram(emptyShares_);
  std::printf("  dark share | filled bubbles | empty bubbles\n");
  for (int b = 0; b < kShareBins; ++b) {
    if (filled[b] == 0 && empty[b] == 0) continue;
    std::printf("  %.2f-%.2f | %d | %d\n", b * kShareBin, (b + 1) * kShareBin, filled[b], empty[b]);
  }
  ConfidenceBand best = current;
  bool found = false;
  std::printf("  band (permille of threshold) | right sheets certain | misread sheets certain\n");
  for (int32_t lo = 100; lo <= 950; lo += 50) {
    for (int32_t hi = 1050; hi <= 1800; hi += 50) {
      const ConfidenceBand band{lo, hi};
      const Figures f = Evaluate(band);
      const bool fits = f.misreadCertain == 0 && f.rightCertain >= kWantedCertainShare * f.right;
      if (lo % 100 == 0 && hi % 100 == 0) {
        std::printf("  [%d, %d] | %.2f %% | %d of %d%s\n", band.lowerPermille, band.upperPermille,
                    Percent(f.rightCertain, f.right), f.misreadCertain, f.misread,
                    fits ? "" : "  (does not fit)");
      }
      if (fits && (!found || band.upperPermille - band.lowerPermille >
                                 best.upperPermille - best.lowerPermille)) {
        best = band;
        found = true;
      }
    }
  }
  for (const auto& [name, band] :
       {std::pair{"current", current}, std::pair{"widest fitting", best}}) {
    const Figures f = Evaluate(band);
    std::printf(
        "  %s band [%d, %d] permille: right sheets certain %d of %d (%.2f %%), misread "
        "sheets certain %d of %d\n",
        name, band.lowerPermille, band.upperPermille, f.rightCertain, f.right,
        Percent(f.rightCertain, f.right), f.misreadCertain, f.misread);
  }
  if (!found) std::printf("  no band of the table fits\n");
  return best;
}

}  // namespace quorvel::accuracy
