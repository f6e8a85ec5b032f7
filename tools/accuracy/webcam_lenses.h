// Lenses of real webcams (640 x 480, or a 4:3 calibration scaled to it) as their owners calibrated
// them with OpenCV (the k1, k2, p1, p2, k3 model and fx, fy, cx, cy), for the accuracy program's
// lens conditions.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/lens_learner.h"
#include "engine/lens_model.h"
#include "simulator/lens_camera.h"
#include "tools/accuracy/turned_run.h"

namespace quorvel::accuracy {

struct PublishedLens {
  const char* name;  // what the table prints
  double fx, fy, cx, cy;
  sim::LensDistortion distortion;
};

// The published calibrations, each cited where it is defined.
const std::vector<PublishedLens>& PublishedLenses();

// The lens camera of a published calibration.
sim::LensCamera CameraOf(const PublishedLens& lens);

// The k2 that real lenses pair with a k1: barrel lenses (k1 < 0) come with a positive k2 of about
// 0.8 k1^2 (the two wide-angle calibrations below: k1 -0.31 with 0.086, -0.46 with 0.16), the
// mild pincushion ones (k1 > 0) with a negative k2 two to three times k1 (k1 0.134 with -0.31,
// 0.039 with -0.117).
double PairedK2(double k1);

// A reading run through each published lens, its frames in the order drawn: the lens the run
// learns from the traced sides of the frames before (as the reading loop learns it, with the
// learner's own rules), and how the frames after it read through it.
class LensRuns {
 public:
  explicit LensRuns(cv::Size frame);

  // The lens learnt so far through published lens `index`; none until the learner gives one.
  std::optional<LensModel> Learnt(int index) const;

  // Counts a frame through lens `index`: the sides its uncorrected pass traced (all empty when
  // none), what it read uncorrected, and through the learnt lens when there was one.
  void Count(int index, const SquareSides& sides, const RouteResult& uncorrected,
             const std::optional<RouteResult>& learnt);

  // A table per lens: frames, the frame at which the lens was first learnt, the lens, and the
  // frames after it read right uncorrected and through the learnt lens.
  void Print(const char* row) const;

 private:
  struct Run {
    explicit Run(cv::Size frame) : learner(frame, ReadingRunOptions()) {}
    static LensLearnerOptions ReadingRunOptions() {
      LensLearnerOptions options;
      options.polynomialFrom = LensLearnerOptions::kWideAngleFrom;
      return options;
    }
    LensLearner learner;
    int frames = 0;
    int firstLearnt = -1;  // the frame (from 1) whose pass the lens was first used on
    int after = 0;         // frames graded through the learnt lens
    int afterRight = 0;
    int afterRightUncorrected = 0;
    int afterWrongCertain = 0;
  };
  std::vector<Run> runs_;
};

}  // namespace quorvel::accuracy
