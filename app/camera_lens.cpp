#include "app/camera_lens.h"

#include <algorithm>
#include <utility>

namespace quorvel {
namespace {

// How far a point of the square's outer parts (kOuterRadius from the centre) moves between the
// two lenses, in pixels.
double Shift(const LensModel& a, const LensModel& b) {
  const cv::Point2d p = a.centre + cv::Point2d(LensLearner::kOuterRadius * a.norm, 0.0);
  return cv::norm(UndistortPoint(a, p) - UndistortPoint(b, p));
}

}  // namespace

LensLearnerOptions ReadingRunLearnerOptions() {
  LensLearnerOptions options;
  options.polynomialFrom = LensLearnerOptions::kWideAngleFrom;
  return options;
}

CameraLens::CameraLens(const LensStore& store, CameraIdentity camera, cv::Size picture,
                       LensLearnerOptions options)
    : camera_(std::move(camera)), picture_(picture), learner_(picture, options) {
  if (const std::optional<StoredLens> kept = store.Load(camera_, picture)) {
    learner_.Seed(kept->lens, std::min(kept->passes, kSeedPasses));
    seeded_ = learner_.TotalPasses();
  }
  inUse_ = learner_.Lens();
}

bool CameraLens::AddPass(const SquareSides& sides) {
  learner_.AddPass(sides);
  if (Shift(learner_.Lens(), inUse_) <= kChangePixels) return false;
  inUse_ = learner_.Lens();
  return true;
}

bool CameraLens::Keep(LensStore& store) const {
  if (!learner_.HasLens() || learner_.TotalPasses() == seeded_) return false;
  store.Save(camera_, picture_, learner_.Lens(), learner_.Passes());
  return true;
}

}  // namespace quorvel
