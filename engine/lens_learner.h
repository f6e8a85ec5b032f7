// Learns the camera's lens over a reading run from the traced sides of the located passes: each
// pass gives a plumb-line estimate, and the lens is the median of the trusted ones (of the
// correction each makes where the sheet's sides lie), given only once enough of them agree. A bowed
// or creased sheet bends the sides too, but it moves with the paper where a lens stays with the
// camera: passes of squares at different places that agree tell the lens, a single bent sheet does
// not. The summary is bounded (the most recent kKept trusted passes), so the cost of a pass does
// not grow over a run. Plain and single-threaded.
#pragma once

#include <array>
#include <limits>

#include <opencv2/core.hpp>

#include "engine/lens_estimate.h"
#include "engine/lens_model.h"

namespace quorvel {

struct LensLearnerOptions {
  LensEstimateOptions estimate;
  // Trusted passes before a lens is given.
  int minPasses = 5;
  // The trusted passes may lie at most this far from their median (median absolute deviation,
  // of the lambda that alone would correct as much at either of the radii kInnerRadius and
  // kOuterRadius) for the median to count as the lens; beyond it the bowing follows the paper.
  double maxSpread = 0.03;
  // A pass counts only when one of the ends of its sides lies at least this many pixels from
  // where it was in the last pass counted: a sheet held still gives one estimate, not many.
  double minMovePixels = 12.0;
  // Passes whose one-term lambda is at least this strong are fitted with lambda2 as well (what
  // LensEstimateOptions::secondTermFrom says; this one takes its place). Infinity: one term only,
  // unless `estimate` asks for both.
  double secondTermFrom = 0.2;
  // Passes whose one-term lambda is at least this strong are fitted in OpenCV's radial form as
  // well (scanned over its second term, the centre fitted too), and the lens is given in the form
  // whose passes agree more: a wide-angle lens's passes agree on its polynomial where two
  // division terms wander along the valley in which they trade. Infinity (the default): the
  // division model only. kWideAngleFrom is what a camera's reading run uses.
  double polynomialFrom = std::numeric_limits<double>::infinity();
  static constexpr double kWideAngleFrom = 0.3;
  // The polynomial passes fit the distortion centre as well (whatever `estimate` says): a
  // wide-angle lens's principal point some pixels off the middle leaves pixels of bowing.
  bool polynomialCentre = true;
};

class LensLearner {
 public:
  static constexpr int kKept = 32;  // trusted passes kept, the most recent
  // Radii (in half diagonals) at which passes are compared: about where the sheet square's sides
  // lie when the square fills 60 to 75 % of the frame.
  static constexpr double kInnerRadius = 0.5;
  static constexpr double kOuterRadius = 0.8;

  explicit LensLearner(cv::Size picture, LensLearnerOptions options = {});

  // Starts from what was learnt before (an earlier run with this camera), counted as `passes`
  // trusted passes (at most kKept): a later run starts corrected, and its own passes take over
  // as they come.
  void Seed(const LensModel& lens, int passes);

  // Takes the traced sides of one located pass, in picture coordinates of an uncorrected frame of
  // the learner's picture size (the frame turned by 180 degrees serves as well: the centre is the
  // same). Returns the pass's own estimate, counted or not.
  LensEstimate AddPass(const SquareSides& sides);

  // Whether enough trusted passes agree.
  bool HasLens() const { return hasLens_; }
  // The lens learnt; the ideal lens of the picture until HasLens.
  const LensModel& Lens() const { return lens_; }
  // Trusted passes counted (seeds included), at most kKept.
  int Passes() const { return count_; }
  // Trusted passes counted since construction or Reset, seeds included, without a bound.
  long long TotalPasses() const { return total_; }
  // The median absolute deviation of the counted passes (see maxSpread).
  double Spread() const { return spread_; }
  cv::Size Picture() const { return picture_; }

  // Forgets everything: the ideal lens again.
  void Reset();

 private:
  // One pass's lens in one form.
  struct Fitted {
    double lambda = 0.0;
    double lambda2 = 0.0;
    cv::Point2d offset;  // of the distortion centre from the picture's centre, pixels
  };
  struct Counted {
    Fitted division;
    bool hasPolynomial = false;  // a strong pass, fitted in OpenCV's radial form too
    Fitted polynomial;
  };
  // The median lens of the counted passes in one form, its spread, and how many passes have it.
  struct Summary {
    LensModel lens;
    double spread = 0.0;
    int passes = 0;
  };
  Summary Summarise(LensForm form) const;

  void Count(const Counted& pass);
  void Update();
  bool Moved(const SquareSides& sides) const;

  cv::Size picture_;
  LensLearnerOptions options_;
  std::array<Counted, kKept> kept_{};  // a ring: next_ is the oldest once full
  int next_ = 0;
  int count_ = 0;
  long long total_ = 0;
  std::array<cv::Point2f, 4> lastEnds_{};  // first point of each side in the last counted pass
  bool haveLastEnds_ = false;
  LensModel lens_;
  bool hasLens_ = false;
  double spread_ = 0.0;
};

}  // namespace quorvel
