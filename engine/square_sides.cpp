#include "engine/square_sides.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr float kStep = 6.0f;          // picture pixels between traced points along a side
constexpr float kQuickStep = 16.0f;    // the same for a quick trace
constexpr float kEndSkip = 9.0f;       // left out at either end, where the other side's line runs
constexpr float kReach = 8.0f;         // searched either way of the expected edge, across the side
constexpr float kSample = 0.5f;        // spacing of the samples across the side
constexpr float kMinContrast = 40.0f;  // paper outside against the line, on the stretched frame
constexpr float kMaxJump = 3.0f;       // a point this far from the expected edge starts no trend
constexpr float kOutlier = 1.0f;       // off the median of its neighbours by more: left out
constexpr float kMinCover = 0.6f;      // share of a side's points that must be found
constexpr int kFitPoints = 6;          // points at a side's end fitted to its line at the corner
constexpr float kCornerMove = 8.0f;    // a refined corner this far from the rough one: no corner

constexpr int kMaxPoints = 512;  // points traced along one side at most
constexpr int kSamples = static_cast<int>(2.0f * kReach / kSample) + 1;

// Bilinear gray value at (x, y); false outside the picture.
bool Sample(const cv::Mat& gray, float x, float y, float& value) {
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  if (x0 < 0 || y0 < 0 || x0 + 1 >= gray.cols || y0 + 1 >= gray.rows) return false;
  const float fx = x - static_cast<float>(x0);
  const float fy = y - static_cast<float>(y0);
  const uchar* r0 = gray.ptr<uchar>(y0) + x0;
  const uchar* r1 = gray.ptr<uchar>(y0 + 1) + x0;
  const float top = r0[0] + fx * (r0[1] - r0[0]);
  const float bottom = r1[0] + fx * (r1[1] - r1[0]);
  value = top + fy * (bottom - top);
  return true;
}

// The outer edge across the side at `at` along outward normal n, searched from `expected` + reach
// inwards: the first run darker than the paper outside by kMinContrast, its edge where the
// profile crosses half-way between the paper and the run's darkest value. Returns false when the
// profile shows no such run.
// The profile is the mean of three, a pixel apart along the side, which evens out the steps
// of a slanting edge on the pixel grid.
// A quick trace takes one profile only.
bool FindEdge(const cv::Mat& gray, cv::Point2f at, cv::Point2f n, float expected, bool quick,
              float& edge) {
  const cv::Point2f along(-n.y, n.x);
  std::array<float, kSamples> v;
  for (int i = 0; i < kSamples; ++i) {
    const float s = expected + kReach - kSample * static_cast<float>(i);
    const cv::Point2f p = at + s * n;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (!Sample(gray, p.x, p.y, b)) return false;
    if (quick) {
      v[i] = b;
      continue;
    }
    if (!Sample(gray, p.x - along.x, p.y - along.y, a) ||
        !Sample(gray, p.x + along.x, p.y + along.y, c)) {
      return false;
    }
    v[i] = (a + b + c) / 3.0f;
  }
  float paper = v[0];
  int dark = -1;
  for (int i = 0; i < kSamples; ++i) {
    paper = std::max(paper, v[i]);
    if (v[i] < paper - kMinContrast) {
      dark = i;
      break;
    }
  }
  if (dark < 0) return false;
  // The darkest value of the run: a few samples further in at most (the line is a few pixels).
  float darkest = v[dark];
  for (int i = dark + 1; i < std::min(kSamples, dark + 8); ++i) darkest = std::min(darkest, v[i]);
  const float half = 0.5f * (paper + darkest);
  // The first sample of the run below half-way, and the samples outside it back to one above.
  int j = dark;
  while (j + 1 < kSamples && v[j] >= half) ++j;
  while (j > 0 && v[j - 1] < half) --j;
  if (j == 0 || v[j] >= half) return false;  // no paper outside, or no crossing
  // v[j - 1] >= half > v[j]: the crossing lies between the two samples.
  const float f = (v[j - 1] - half) / std::max(1e-3f, v[j - 1] - v[j]);
  edge = expected + kReach - kSample * (static_cast<float>(j - 1) + f);
  return true;
}

float Median5(std::array<float, 5> a, int n) {
  std::nth_element(a.begin(), a.begin() + n / 2, a.begin() + n);
  return a[n / 2];
}

// Traces one side from a to b (outer edge, outward normal away from `centre`) into chain.
bool TraceSide(const cv::Mat& gray, cv::Point2f a, cv::Point2f b, cv::Point2f centre,
               SideTracing tracing, EdgeChain& chain) {
  const bool quick = tracing == SideTracing::kQuick;
  const float stride = quick ? kQuickStep : kStep;
  chain.clear();
  const cv::Point2f along = b - a;
  const float length = std::hypot(along.x, along.y);
  if (length < 4.0f * kEndSkip) return false;
  const cv::Point2f dir = along / length;
  cv::Point2f n(dir.y, -dir.x);
  if (n.dot(0.5f * (a + b) - centre) < 0.0f) n = -n;

  int positions = 0;
  float expected = 0.0f;
  for (float t = kEndSkip; t <= length - kEndSkip && positions < kMaxPoints; t += stride) {
    ++positions;
    const cv::Point2f at = a + t * dir;
    float edge = 0.0f;
    if (!FindEdge(gray, at, n, expected, quick, edge)) continue;
    // A point far off the trend is kept for the outlier test but does not move the trend.
    if (chain.empty() || std::abs(edge - expected) < kMaxJump) expected = edge;
    chain.push_back(at + edge * n);
  }
  // Outliers: points off the median of their neighbours' offsets across the side. The offsets
  // are taken before the chain is compacted (a side holds at most kMaxPoints points).
  const size_t count = chain.size();
  std::array<float, kMaxPoints> offsets;
  for (size_t k = 0; k < count; ++k) offsets[k] = (chain[k] - a).dot(n);
  size_t kept = 0;
  for (size_t k = 0; k < count; ++k) {
    std::array<float, 5> around{};
    int m = 0;
    for (size_t i = k >= 2 ? k - 2 : 0; i <= std::min(count - 1, k + 2); ++i) {
      around[m++] = offsets[i];
    }
    if (m < 3 || std::abs(offsets[k] - Median5(around, m)) <= kOutlier) chain[kept++] = chain[k];
  }
  chain.resize(kept);
  return static_cast<float>(kept) >= kMinCover * static_cast<float>(positions);
}

// The line through the first (or last) points of a chain: a point on it and its direction.
bool EndLine(const EdgeChain& chain, bool atStart, cv::Point2f& point, cv::Point2f& dir) {
  const int n = std::min<int>(kFitPoints, static_cast<int>(chain.size()));
  if (n < 3) return false;
  const size_t first = atStart ? 0 : chain.size() - n;
  cv::Point2f mean(0.0f, 0.0f);
  for (int i = 0; i < n; ++i) mean += chain[first + i];
  mean /= static_cast<float>(n);
  double sxx = 0.0, sxy = 0.0, syy = 0.0;
  for (int i = 0; i < n; ++i) {
    const cv::Point2f d = chain[first + i] - mean;
    sxx += d.x * d.x;
    sxy += d.x * d.y;
    syy += d.y * d.y;
  }
  const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  point = mean;
  dir = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  return true;
}

bool Cross(cv::Point2f p, cv::Point2f d, cv::Point2f q, cv::Point2f e, cv::Point2f& at) {
  const float det = d.x * e.y - d.y * e.x;
  if (std::abs(det) < 1e-3f) return false;
  const cv::Point2f w = q - p;
  const float t = (w.x * e.y - w.y * e.x) / det;
  at = p + t * d;
  return true;
}

}  // namespace

bool TraceSquareSides(const cv::Mat& gray, SquareCorners& corners, SquareSides& sides,
                      SideTracing tracing) {
  const cv::Point2f centre = 0.25f * (corners[0] + corners[1] + corners[2] + corners[3]);
  // Chains run left to right and top to bottom: top 0->1, right 1->2, bottom 3->2, left 0->3.
  constexpr int kFrom[4] = {0, 1, 3, 0};
  constexpr int kTo[4] = {1, 2, 2, 3};
  bool ok = gray.type() == CV_8UC1;
  for (int s = 0; s < 4 && ok; ++s) {
    ok = TraceSide(gray, corners[kFrom[s]], corners[kTo[s]], centre, tracing, sides[s]);
  }
  // Each corner where the end lines of its two sides cross: (side, at its start?) pairs.
  struct End {
    int side;
    bool start;
  };
  constexpr End kEnds[4][2] = {{{0, true}, {3, true}},
                               {{0, false}, {1, true}},
                               {{1, false}, {2, false}},
                               {{2, true}, {3, false}}};
  SquareCorners refined = corners;
  for (int c = 0; c < 4 && ok; ++c) {
    cv::Point2f p, d, q, e;
    ok = EndLine(sides[kEnds[c][0].side], kEnds[c][0].start, p, d) &&
         EndLine(sides[kEnds[c][1].side], kEnds[c][1].start, q, e) && Cross(p, d, q, e, refined[c]);
    ok = ok && cv::norm(refined[c] - corners[c]) <= kCornerMove;
  }
  if (!ok) {
    for (EdgeChain& chain : sides) chain.clear();
    return false;
  }
  corners = refined;
  return true;
}

double SidesBow(const SquareCorners& corners, const SquareSides& sides, const LensModel* lens) {
  const bool through = lens && !lens->IsIdeal();
  auto at = [&](cv::Point2f p) { return through ? cv::Point2f(UndistortPoint(*lens, p)) : p; };
  constexpr int kFrom[4] = {0, 1, 3, 0};
  constexpr int kTo[4] = {1, 2, 2, 3};
  double most = 0.0;
  for (int s = 0; s < 4; ++s) {
    const cv::Point2f a = at(corners[kFrom[s]]);
    const cv::Point2f along = at(corners[kTo[s]]) - a;
    const float length = std::hypot(along.x, along.y);
    if (length <= 0.0f) continue;
    const cv::Point2f n(along.y / length, -along.x / length);
    const EdgeChain& chain = sides[s];
    for (size_t k = 0; k < chain.size(); ++k) {
      const size_t lo = k > 0 ? k - 1 : k;
      const size_t hi = std::min(chain.size() - 1, k + 1);
      double sum = 0.0;
      for (size_t i = lo; i <= hi; ++i) sum += (at(chain[i]) - a).dot(n);
      most = std::max(most, std::abs(sum / static_cast<double>(hi - lo + 1)));
    }
  }
  return most;
}

}  // namespace quorvel
