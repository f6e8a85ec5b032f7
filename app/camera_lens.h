// The lens correction of one reading run with one camera: it starts from what the lens store
// keeps for the camera, learns over the run's located passes, and keeps what it learnt when the
// run ends. The reading thread feeds the passes and reads the lens; Keep writes the store, on
// the thread that owns the store's settings, after the run.
#pragma once

#include <opencv2/core.hpp>

#include "app/lens_store.h"
#include "engine/lens_learner.h"

namespace quorvel {

// The learner's rules for a camera's reading run: wide-angle passes fitted in OpenCV's radial
// form as well.
LensLearnerOptions ReadingRunLearnerOptions();

class CameraLens {
 public:
  // A lens kept from earlier runs counts as this many trusted passes at most: consistent passes
  // of a run take over after about as many, should the camera's lens have changed.
  static constexpr int kSeedPasses = LensLearner::kKept / 2;
  // The lens in use counts as changed when a point where the square's sides lie (the learner's
  // outer radius) moves this many pixels with it.
  static constexpr double kChangePixels = 0.1;

  // Loads what `store` keeps for `camera` (for pictures of `picture`'s size) as the start.
  CameraLens(const LensStore& store, CameraIdentity camera, cv::Size picture,
             LensLearnerOptions options = ReadingRunLearnerOptions());

  // Takes the traced sides of one located pass (picture coordinates of the uncorrected frame).
  // True when the lens to straighten with changed (by more than kChangePixels)
  // since the last time it said so or since the start.
  bool AddPass(const SquareSides& sides);

  // The lens to straighten with: the one kept or learnt once there is one, the ideal lens before.
  const LensModel& Lens() const { return inUse_; }
  // Whether Lens corrects anything yet.
  bool Corrected() const { return learner_.HasLens(); }
  const LensLearner& Learner() const { return learner_; }
  const CameraIdentity& Identity() const { return camera_; }

  // Keeps the lens learnt in `store` when this run counted trusted passes of its own and the
  // passes agree on a lens; returns whether it wrote.
  bool Keep(LensStore& store) const;

 private:
  CameraIdentity camera_;
  cv::Size picture_;
  LensLearner learner_;
  long long seeded_ = 0;  // passes the start counted as
  LensModel inUse_;
};

}  // namespace quorvel
