#include "engine/lens_learner.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {
constexpr double kClearlyCloser = 0.5;
}  // namespace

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
  const Fitted fitted{lens.lambda, lens.lambda2, offset};
  const bool polynomial = lens.form == LensForm::kPolynomial;
  for (int i = 0; i < std::min(passes, kKept); ++i) {
    Count({polynomial ? Fitted{} : fitted, polynomial, polynomial ? fitted : Fitted{}});
  }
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
  const cv::Point2d middle = IdealLens(picture_).centre;
  Counted pass{{estimate.lens.lambda, estimate.lens.lambda2, estimate.lens.centre - middle}};
  if (std::abs(estimate.lens.lambda) >= options_.polynomialFrom) {
    LensEstimateOptions polynomial = options_.estimate;
    polynomial.form = LensForm::kPolynomial;
    polynomial.lambdaLow = -1.2;
    polynomial.lambdaHigh = 0.6;
    polynomial.fitLambda2 = true;
    polynomial.scanLambda2 = true;
    polynomial.lambda2Low = -0.5;
    polynomial.lambda2High = 1.0;
    if (options_.polynomialCentre) {
      polynomial.fitCentre = true;
      polynomial.centreReachPixels = 100.0;
      polynomial.centreTolerancePixels = 0.5;
      polynomial.centreRounds = 2;
    }
    const LensEstimate wide = EstimateLens(sides, picture_, polynomial);
    if (wide.chainsUsed >= estimate.chainsUsed && wide.residual <= options_.estimate.maxResidual) {
      pass.hasPolynomial = true;
      pass.polynomial = {wide.lens.lambda, wide.lens.lambda2, wide.lens.centre - middle};
    }
  }
  Count(pass);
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

LensLearner::Summary LensLearner::Summarise(LensForm form) const {
  // Passes fitted with both terms may trade one against the other and still straighten alike:
  // what they agree on is the correction where the sheet's sides lie. Each pass is summed up by
  // the lambda that alone would correct as much at an inner and at an outer radius
  // (lambda + lambda2 r^2, linear in both terms in either form); the medians of these give the
  // lens back. For passes of one term both are that term. The distortion centre (fitted when
  // asked for) is the median of each coordinate.
  std::array<double, kKept> inner, outer, x, y;
  Summary summary;
  summary.lens = IdealLens(picture_);
  summary.lens.form = form;
  int& n = summary.passes;
  for (int i = 0; i < count_; ++i) {
    const bool polynomial = form == LensForm::kPolynomial;
    if (polynomial && !kept_[i].hasPolynomial) continue;
    const Fitted& f = polynomial ? kept_[i].polynomial : kept_[i].division;
    inner[n] = f.lambda + f.lambda2 * kInnerRadius * kInnerRadius;
    outer[n] = f.lambda + f.lambda2 * kOuterRadius * kOuterRadius;
    x[n] = f.offset.x;
    y[n] = f.offset.y;
    ++n;
  }
  if (n == 0) return summary;
  const double a = Median(inner, n), b = Median(outer, n);
  summary.spread = std::max(MedianDeviation(inner, n, a), MedianDeviation(outer, n, b));
  summary.lens.lambda2 = (b - a) / (kOuterRadius * kOuterRadius - kInnerRadius * kInnerRadius);
  summary.lens.lambda = a - summary.lens.lambda2 * kInnerRadius * kInnerRadius;
  summary.lens.centre += cv::Point2d(Median(x, n), Median(y, n));
  return summary;
}

void LensLearner::Update() {
  // The form whose passes agree clearly more is the lens's (the polynomial only when most passes
  // have it): a lens of either form fitted in the other still agrees closely from pass to pass.
  Summary s = Summarise(LensForm::kDivision);
  const Summary polynomial = Summarise(LensForm::kPolynomial);
  if (2 * polynomial.passes > count_ && polynomial.spread < kClearlyCloser * s.spread) {
    s = polynomial;
  }
  hasLens_ = false;
  lens_ = IdealLens(picture_);
  spread_ = s.spread;
  if (s.passes < options_.minPasses || spread_ > options_.maxSpread) return;
  hasLens_ = true;
  lens_ = s.lens;
}

}  // namespace quorvel
