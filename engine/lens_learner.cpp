#include "engine/lens_learner.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

LensLearner::LensLearner(cv::Size picture, LensLearnerOptions options)
    : picture_(picture), options_(options), lens_(IdealLens(picture)) {
  options_.estimate.secondTermFrom = options_.secondTermFrom;
}

void LensLearner::Reset() {
  next_ = count_ = 0;
  total_ = 0;
  haveLastEnds_ = false;
  lens_ = IdealLens(picture_);
  hasLens_ = false;
  spread_ = 0.0;
}

void LensLearner::Seed(const LensModel& lens, int passes) {
  const cv::Point2d offset = lens.centre - IdealLens(picture_).centre;
  for (int i = 0; i < std::min(passes, kKept); ++i) Count({lens.lambda, lens.lambda2, offset});
  Update();
}

bool LensLearner::Moved(const SquareSides& sides) const {
  if (!haveLastEnds_) return true;
  for (int i = 0; i < 4; ++i) {
    if (cv::norm(sides[i].front() - lastEnds_[i]) >= options_.minMovePixels) return true;
  }
  return false;
}

LensEstimate LensLearner::AddPass(const SquareSides& sides) {
  const LensEstimate estimate = EstimateLens(sides, picture_, options_.estimate);
  const bool allSides = std::none_of(sides.begin(), sides.end(),
                                     [](const EdgeChain& chain) { return chain.empty(); });
  if (!estimate.trustworthy || !allSides || !Moved(sides)) return estimate;
  for (int i = 0; i < 4; ++i) lastEnds_[i] = sides[i].front();
  haveLastEnds_ = true;
  Count({estimate.lens.lambda, estimate.lens.lambda2,
         estimate.lens.centre - IdealLens(picture_).centre});
  Update();
  return estimate;
}

void LensLearner::Count(const Counted& pass) {
  kept_[next_] = pass;
  next_ = (next_ + 1) % kKept;
  count_ = std::min(count_ + 1, kKept);
  ++total_;
}

namespace {

// The median of the first n values (reordered); an even count takes the mean of the two middle.
double Median(std::array<double, LensLearner::kKept>& values, int n) {
  std::sort(values.begin(), values.begin() + n);
  return 0.5 * (values[(n - 1) / 2] + values[n / 2]);
}

// The median absolute deviation of the first n values from m.
double MedianDeviation(const std::array<double, LensLearner::kKept>& values, int n, double m) {
  std::array<double, LensLearner::kKept> deviation;
  for (int i = 0; i < n; ++i) deviation[i] = std::abs(values[i] - m);
  return Median(deviation, n);
}

}  // namespace

void LensLearner::Update() {
  // Passes fitted with both terms may trade one against the other and still straighten alike:
  // what they agree on is the correction where the sheet's sides lie. Each pass is summed up by
  // the lambda that alone would correct as much at an inner and at an outer radius
  // (lambda + lambda2 r^2, linear in both terms); the medians of these give the lens back. For
  // passes of one term both are that term.
  // The distortion centre (fitted when the estimate's options ask for it) is the median of each
  // coordinate.
  std::array<double, kKept> inner, outer, x, y;
  for (int i = 0; i < count_; ++i) {
    inner[i] = kept_[i].lambda + kept_[i].lambda2 * kInnerRadius * kInnerRadius;
    outer[i] = kept_[i].lambda + kept_[i].lambda2 * kOuterRadius * kOuterRadius;
    x[i] = kept_[i].offset.x;
    y[i] = kept_[i].offset.y;
  }
  hasLens_ = false;
  lens_ = IdealLens(picture_);
  spread_ = 0.0;
  if (count_ == 0) return;
  const double a = Median(inner, count_), b = Median(outer, count_);
  spread_ = std::max(MedianDeviation(inner, count_, a), MedianDeviation(outer, count_, b));
  if (count_ < options_.minPasses || spread_ > options_.maxSpread) return;
  hasLens_ = true;
  lens_.lambda2 = (b - a) / (kOuterRadius * kOuterRadius - kInnerRadius * kInnerRadius);
  lens_.lambda = a - lens_.lambda2 * kInnerRadius * kInnerRadius;
  lens_.centre += cv::Point2d(Median(x, count_), Median(y, count_));
}

}  // namespace quorvel
