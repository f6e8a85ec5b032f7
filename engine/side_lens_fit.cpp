#include "engine/side_lens_fit.h"

#include <cmath>

namespace quorvel {

namespace {

constexpr double kLow = -0.8;
constexpr double kHigh = 0.4;
constexpr int kScan = 9;        // coarse steps over the range before narrowing down
constexpr int kNarrowing = 14;  // golden-section steps after the coarse scan
constexpr double kGain = 0.5;   // the fitted residual must be at most this share of the ideal's
constexpr double kMinLambda = 0.01;

// Sum of squared distances of the undistorted points of each side (its corners included) from
// the line fitted through them.
double Residual(const SquareCorners& corners, const SquareSides& sides, const LensModel& lens) {
  constexpr int kFrom[4] = {0, 1, 3, 0};
  constexpr int kTo[4] = {1, 2, 2, 3};
  double total = 0.0;
  for (int s = 0; s < 4; ++s) {
    double n = 0.0, mx = 0.0, my = 0.0, sxx = 0.0, sxy = 0.0, syy = 0.0;
    auto add = [&](cv::Point2f p) {
      const cv::Point2d u = UndistortPoint(lens, p);
      n += 1.0;
      const double dx = u.x - mx, dy = u.y - my;
      mx += dx / n;
      my += dy / n;
      sxx += dx * (u.x - mx);
      syy += dy * (u.y - my);
      sxy += dx * (u.y - my);
    };
    add(corners[kFrom[s]]);
    for (const cv::Point2f& p : sides[s]) add(p);
    add(corners[kTo[s]]);
    // The smaller eigenvalue of the scatter: the squared distances from the best line.
    const double half = 0.5 * (sxx + syy);
    total += half - std::sqrt(0.25 * (sxx - syy) * (sxx - syy) + sxy * sxy);
  }
  return total;
}

}  // namespace

bool FitLensToSides(const SquareCorners& corners, const SquareSides& sides, cv::Size picture,
                    LensModel& lens) {
  lens = IdealLens(picture);
  const double ideal = Residual(corners, sides, lens);
  LensModel trial = lens;
  auto at = [&](double lambda) {
    trial.lambda = lambda;
    return Residual(corners, sides, trial);
  };
  const double step = (kHigh - kLow) / (kScan - 1);
  double best = 0.0;
  double bestValue = ideal;
  for (int i = 0; i < kScan; ++i) {
    const double lambda = kLow + step * i;
    const double value = at(lambda);
    if (value < bestValue) {
      bestValue = value;
      best = lambda;
    }
  }
  // Golden section between the scan's neighbours of its best step.
  constexpr double kRatio = 0.6180339887498949;
  double a = std::max(kLow, best - step), b = std::min(kHigh, best + step);
  double c = b - kRatio * (b - a), d = a + kRatio * (b - a);
  double fc = at(c), fd = at(d);
  for (int i = 0; i < kNarrowing; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - kRatio * (b - a);
      fc = at(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + kRatio * (b - a);
      fd = at(d);
    }
  }
  const double lambda = fc < fd ? c : d;
  const double value = std::min(fc, fd);
  if (std::abs(lambda) < kMinLambda || value > kGain * ideal) return false;
  lens.lambda = lambda;
  return true;
}

}  // namespace quorvel
