#include "results/item_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvel::results {

namespace {

constexpr int kMaskBits = 32;
// A variance of the number right below this is rounding noise: every sheet had as many right.
constexpr double kNoSpread = 1e-9;

template <class T>
T At(const std::vector<T>& v, size_t i) {
  return i < v.size() ? v[i] : T{};
}

double Mean(const std::vector<double>& x) {
  return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

double PopulationVariance(const std::vector<double>& x) {
  const double m = Mean(x);
  double sum = 0.0;
  for (const double v : x) sum += (v - m) * (v - m);
  return sum / static_cast<double>(x.size());
}

double Median(std::vector<double> x) {
  std::sort(x.begin(), x.end());
  const size_t n = x.size();
  return n % 2 == 1 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2.0;
}

// Positions of the sheets by score, highest first, ties kept in their given order.
std::vector<size_t> Ranking(const std::vector<Response>& responses) {
  std::vector<size_t> order(responses.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return responses[a].total > responses[b].total; });
  return order;
}

}  // namespace

ItemAnalysis AnalyseItems(const ItemInput& input) {
  ItemAnalysis out;
  const std::vector<Response>& rs = input.responses;
  const size_t questions = input.optionCounts.size();
  const size_t n = rs.size();
  out.questions.resize(questions);
  out.exam.count = static_cast<int64_t>(n);
  if (n == 0) {
    for (size_t q = 0; q < questions; ++q) out.questions[q].keyed = At(input.keyed, q) != 0;
    return out;
  }
  const double count = static_cast<double>(n);

  std::vector<double> totals;
  for (const Response& r : rs) totals.push_back(r.total);
  double sigma = std::sqrt(PopulationVariance(totals));
  out.exam.mean = Mean(totals);
  out.exam.median = Median(totals);
  out.exam.standardDeviation = sigma;
  out.exam.highest = *std::max_element(totals.begin(), totals.end());
  out.exam.lowest = *std::min_element(totals.begin(), totals.end());
  if (out.exam.highest == out.exam.lowest) sigma = out.exam.standardDeviation = 0.0;

  const std::vector<size_t> ranking = Ranking(rs);
  size_t group = 0;
  if (n >= 2) {
    group = std::max<size_t>(1, static_cast<size_t>(std::lround(kGroupShare * count)));
  }
  out.exam.groupSize = static_cast<int64_t>(group);

  std::vector<double> numberRight(n, 0.0);
  size_t keyedCount = 0;
  double sumPq = 0.0;
  for (size_t q = 0; q < questions; ++q) {
    QuestionStats& s = out.questions[q];
    s.keyed = At(input.keyed, q) != 0;
    const int options = std::clamp<int32_t>(At(input.optionCounts, q), 0, kMaskBits);
    s.shareOption.assign(options, 0.0);
    size_t right = 0;
    double sumRight = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t marked = static_cast<uint32_t>(At(rs[i].marked, q));
      for (int k = 0; k < options; ++k) {
        if (marked & (1u << k)) s.shareOption[k] += 1.0;
      }
      if (marked == 0) s.shareNone += 1.0;
      if (s.keyed && At(rs[i].right, q) != 0) {
        ++right;
        sumRight += rs[i].total;
        numberRight[i] += 1.0;
      }
    }
    for (double& share : s.shareOption) share /= count;
    s.shareNone /= count;
    if (!s.keyed) continue;

    const double p = static_cast<double>(right) / count;
    s.shareRight = p;
    ++keyedCount;
    sumPq += p * (1.0 - p);
    if (group > 0) {
      double upper = 0.0;
      double lower = 0.0;
      for (size_t g = 0; g < group; ++g) {
        upper += At(rs[ranking[g]].right, q) != 0 ? 1.0 : 0.0;
        lower += At(rs[ranking[n - 1 - g]].right, q) != 0 ? 1.0 : 0.0;
      }
      s.discrimination = (upper - lower) / static_cast<double>(group);
    }
    if (right > 0 && right < n && sigma > 0.0) {
      const double m1 = sumRight / static_cast<double>(right);
      const double m0 = (std::accumulate(totals.begin(), totals.end(), 0.0) - sumRight) /
                        static_cast<double>(n - right);
      s.pointBiserial = (m1 - m0) / sigma * std::sqrt(p * (1.0 - p));
    }
    s.weak = (s.discrimination && *s.discrimination < kWeakBelow) ||
             (s.pointBiserial && *s.pointBiserial < kWeakBelow);
  }
  const double varianceRight = PopulationVariance(numberRight);
  if (keyedCount >= 2 && varianceRight > kNoSpread) {
    const double k = static_cast<double>(keyedCount);
    out.exam.kr20 = k / (k - 1.0) * (1.0 - sumPq / varianceRight);
  }
  return out;
}

std::vector<ExamFigure> ExamFigures(const ExamStats& stats) {
  const bool any = stats.count > 0;
  auto value = [&](double v) { return any ? std::optional<double>(v) : std::nullopt; };
  return {{"Sheets", static_cast<double>(stats.count), 0},
          {"Mean", value(stats.mean)},
          {"Median", value(stats.median)},
          {"Standard deviation", value(stats.standardDeviation)},
          {"Highest", value(stats.highest)},
          {"Lowest", value(stats.lowest)},
          {"KR-20", stats.kr20}};
}

}  // namespace quorvel::results
