#include "engine/lens_learner.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

LensLearner::LensLearner(cv::Size picture, LensLearnerOptions options)
    : picture_(picture), options_(options), lens_(IdealLens(picture)) {}

void LensLearner::Reset() {
  next_ = count_ = 0;
  total_ = 0;
  haveLastEnds_ = false;
  lens_ = IdealLens(picture_);
  hasLens_ = false;
  spread_ = 0.0;
}

void LensLearner::Seed(const LensModel& lens, int passes) {
  for (int i = 0; i < std::min(passes, kKept); ++i) Count({lens.lambda, lens.lambda2});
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
  LensEstimate estimate = EstimateLens(sides, picture_, options_.estimate);
  if (!options_.estimate.fitLambda2 && std::abs(estimate.lens.lambda) >= options_.secondTermFrom) {
    LensEstimateOptions both = options_.estimate;
    both.fitLambda2 = true;
    estimate = EstimateLens(sides, picture_, both);
  }
  const bool allSides = std::none_of(sides.begin(), sides.end(),
                                     [](const EdgeChain& chain) { return chain.empty(); });
  if (!estimate.trustworthy || !allSides || !Moved(sides)) return estimate;
  for (int i = 0; i < 4; ++i) lastEnds_[i] = sides[i].front();
  haveLastEnds_ = true;
  Count({estimate.lens.lambda, estimate.lens.lambda2});
  Update();
  return estimate;
}

void LensLearner::Count(const Counted& pass) {
  kept_[next_] = pass;
  next_ = (next_ + 1) % kKept;
  count_ = std::min(count_ + 1, kKept);
  ++total_;
}

void LensLearner::Update() {
  // The median by lambda; lambda2 comes with its own pass (the two terms trade against each
  // other, so that their separate medians need not belong together). An even count takes the
  // mean of the two middle passes.
  std::array<Counted, kKept> sorted;
  std::copy_n(kept_.begin(), count_, sorted.begin());
  const auto end = sorted.begin() + count_;
  std::sort(sorted.begin(), end,
            [](const Counted& a, const Counted& b) { return a.lambda < b.lambda; });
  hasLens_ = false;
  lens_ = IdealLens(picture_);
  if (count_ == 0) return;
  const Counted& high = sorted[count_ / 2];
  const Counted& low = sorted[(count_ - 1) / 2];
  const double lambda = 0.5 * (low.lambda + high.lambda);
  std::array<double, kKept> deviation;
  for (int i = 0; i < count_; ++i) deviation[i] = std::abs(sorted[i].lambda - lambda);
  std::nth_element(deviation.begin(), deviation.begin() + count_ / 2, deviation.begin() + count_);
  spread_ = deviation[count_ / 2];
  if (count_ < options_.minPasses || spread_ > options_.maxSpread) return;
  hasLens_ = true;
  lens_.lambda = lambda;
  lens_.lambda2 = 0.5 * (low.lambda2 + high.lambda2);
}

}  // namespace quorvel
