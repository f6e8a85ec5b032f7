#include "results/report/report_layout.h"

#include <algorithm>
#include <cmath>

namespace quorvel::results::report {

namespace {

constexpr double kTitleMm = 22.0;
constexpr double kFiguresMm = 12.0;
constexpr double kHistogramMm = 72.0;
constexpr double kSectionTitleMm = 10.0;
constexpr double kHeaderMm = 6.5;
constexpr double kRowMm = 5.5;
constexpr double kLegendMm = 11.0;
constexpr double kGapMm = 4.0;
// The histogram's plot inside its piece: room for the caption, the count axis and the scores.
constexpr double kPlotLeftMm = 14.0;
constexpr double kPlotTopMm = 8.0;
constexpr double kPlotRightMm = 4.0;
constexpr double kPlotBottomMm = 10.0;
constexpr double kBarFill = 0.8;  // share of its slot a bar covers
constexpr int kMaxOptionColumns = 8;

// Fills pages from top to bottom; a piece that does not fit starts a new page.
class PageFiller {
 public:
  explicit PageFiller(ReportLayout& layout) : layout_(layout) { NewPage(); }

  // Places a piece of this height; returns its rect.
  QRectF Place(Piece piece, int index, double height) {
    if (y_ + height > kContentBottomMm && y_ > kMarginMm) NewPage();
    const QRectF rect(kMarginMm, y_, kContentWidthMm, height);
    layout_.pages.back().push_back({piece, index, rect});
    y_ += height;
    return rect;
  }
  // True when a piece of this height still fits on the page.
  bool Fits(double height) const { return y_ + height <= kContentBottomMm; }
  void Skip(double height) { y_ += height; }
  void NewPage() {
    layout_.pages.emplace_back();
    y_ = kMarginMm;
  }
  void AddFooters() {
    for (size_t p = 0; p < layout_.pages.size(); ++p) {
      layout_.pages[p].push_back(
          {Piece::kFooter, static_cast<int>(p),
           QRectF(kMarginMm, kContentBottomMm + 2.0, kContentWidthMm, kFooterMm - 2.0)});
    }
  }

 private:
  ReportLayout& layout_;
  double y_ = kMarginMm;
};

// A table under its section title: the title and the head go with at least the first row, and
// every page the rows run on to starts with the head again.
void PlaceTable(PageFiller& filler, int section, Piece head, Piece row, size_t rows) {
  if (!filler.Fits(kSectionTitleMm + kHeaderMm + kRowMm)) filler.NewPage();
  filler.Place(Piece::kSectionTitle, section, kSectionTitleMm);
  filler.Place(head, 0, kHeaderMm);
  for (size_t r = 0; r < rows; ++r) {
    if (!filler.Fits(kRowMm)) {
      filler.NewPage();
      filler.Place(head, 0, kHeaderMm);
    }
    filler.Place(row, static_cast<int>(r), kRowMm);
  }
}

}  // namespace

std::vector<HistogramBin> ScoreHistogram(const std::vector<double>& scores, double maxScore) {
  double top = maxScore;
  for (const double s : scores) top = std::max(top, s);
  if (!(top > 0.0)) top = 1.0;
  int count = 0;
  double width = 1.0;
  if (top <= kMaxUnitBins) {
    count = static_cast<int>(std::floor(top)) + 1;
  } else {
    // 2, 5, 10, 20, 50, 100, ...
    for (double decade = 1.0;; decade *= 10.0) {
      for (const double step : {2.0, 5.0, 10.0}) {
        width = step * decade;
        count = static_cast<int>(std::ceil(top / width));
        if (count <= kMaxWideBins) break;
      }
      if (count <= kMaxWideBins) break;
    }
  }
  std::vector<HistogramBin> bins;
  for (int b = 0; b < count; ++b) bins.push_back({b * width, (b + 1) * width, 0});
  for (const double s : scores) {
    const int b = static_cast<int>(std::floor(std::max(s, 0.0) / width));
    bins[std::clamp(b, 0, count - 1)].count += 1;
  }
  return bins;
}

ReportLayout LayOutReport(const ScoreTable& table, const ItemAnalysis& analysis) {
  ReportLayout layout;
  for (const KeyQuestion& q : table.key.questions) {
    layout.optionColumns = std::max(layout.optionColumns, q.optionCount);
  }
  layout.optionColumns = std::min(layout.optionColumns, kMaxOptionColumns);

  PageFiller filler(layout);
  filler.Place(Piece::kTitle, 0, kTitleMm);
  filler.Place(Piece::kFigures, 0, kFiguresMm);

  std::vector<double> scores;
  for (const ScoreRow& row : table.rows) scores.push_back(row.score);
  layout.bins = ScoreHistogram(scores, table.maxScore);
  const QRectF histogram = filler.Place(Piece::kHistogram, 0, kHistogramMm);
  layout.histogramPlot = histogram.adjusted(kPlotLeftMm, kPlotTopMm, -kPlotRightMm, -kPlotBottomMm);
  int most = 0;
  for (const HistogramBin& b : layout.bins) most = std::max(most, b.count);
  const double slot = layout.histogramPlot.width() / static_cast<double>(layout.bins.size());
  for (size_t b = 0; b < layout.bins.size(); ++b) {
    if (layout.bins[b].count == 0 || most == 0) {
      layout.barRects.emplace_back();
      continue;
    }
    const double h = layout.histogramPlot.height() * layout.bins[b].count / most;
    const double x = layout.histogramPlot.left() + slot * (b + (1.0 - kBarFill) / 2.0);
    layout.barRects.emplace_back(x, layout.histogramPlot.bottom() - h, slot * kBarFill, h);
  }
  filler.Skip(kGapMm);

  PlaceTable(filler, 0, Piece::kItemHeader, Piece::kItemRow, analysis.questions.size());
  filler.Place(Piece::kLegend, 0, kLegendMm);
  filler.Skip(kGapMm);
  PlaceTable(filler, 1, Piece::kStudentHeader, Piece::kStudentRow, table.rows.size());
  filler.AddFooters();
  return layout;
}

}  // namespace quorvel::results::report
