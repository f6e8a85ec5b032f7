// The learner over scripted runs: passes of squares drawn through a known lens at changing places,
// with a tracer's jitter, creased sheets, sheets held still and sheets whose bowing is the paper's.
#include "engine/lens_learner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <vector>

#include "engine/testing/lens_squares.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

const cv::Size kFrame(kFrameWidth, kFrameHeight);

LensModel Lens(double lambda) {
  LensModel lens = IdealLens(kFrame);
  lens.lambda = lambda;
  return lens;
}

// The square of pass i: wandering over the middle of the frame, turning a little.
synthetic::SquarePose PoseOfPass(int i) {
  return {{290.0 + 17 * (i % 4), 228.0 + 9 * (i % 3)},
          430.0 + 6 * (i % 5),
          330,
          -3.0 + i % 7,
          0.02 * (i % 4)};
}

SquareSides PassThrough(const LensModel& lens, int i, double kinkDegrees = 0.0) {
  SquareSides ideal = synthetic::IdealSquareSides(PoseOfPass(i), 2.0);
  if (kinkDegrees != 0.0) synthetic::KinkSide(ideal, i % 4, kinkDegrees);
  SquareSides sides = synthetic::ThroughLens(ideal, lens);
  synthetic::AddTracingNoise(sides, 0.2, 100 + i);
  return sides;
}

// (The lens is of the division model's one term: the second term, which would trade against the
// first within the jitter, is left out, so that lambda itself can be checked.)
TEST(LensLearner, GivesTheLensOnceEnoughPassesAgree) {
  LensLearnerOptions options;
  options.secondTermFrom = std::numeric_limits<double>::infinity();
  LensLearner learner(kFrame, options);
  for (int i = 0; i < 12; ++i) {
    const LensEstimate pass = learner.AddPass(PassThrough(Lens(-0.25), i));
    EXPECT_TRUE(pass.trustworthy) << i;
    if (i + 1 < options.minPasses) {
      EXPECT_FALSE(learner.HasLens()) << i;
      EXPECT_TRUE(learner.Lens().IsIdeal()) << i;
    } else {
      ASSERT_TRUE(learner.HasLens()) << i;
      EXPECT_NEAR(learner.Lens().lambda, -0.25, 0.005) << i;
    }
  }
  EXPECT_EQ(learner.Lens().centre, IdealLens(kFrame).centre);
  EXPECT_LT(learner.Spread(), 0.005);
}

// A pass that the estimate trusts but that is wrong (a sheet bowed just so, drawn here through
// another lens) moves the median hardly at all; a few of them in a run neither.
TEST(LensLearner, StaysWithTheLensAgainstSingleBadPasses) {
  LensLearner learner(kFrame);
  for (int i = 0; i < 30; ++i) {
    const bool bad = i % 6 == 5;
    learner.AddPass(PassThrough(Lens(bad ? -0.6 : -0.12), i));
    if (learner.HasLens()) {
      EXPECT_NEAR(learner.Lens().lambda, -0.12, 0.01) << i;
    }
  }
  EXPECT_TRUE(learner.HasLens());
}

// Every sheet creased so that one side is kinked, 4 to 16 degrees: the kinked side is left out of
// each pass, and the run still learns the lens.
TEST(LensLearner, IgnoresACreasedSheetsKinkedSide) {
  LensLearner learner(kFrame);
  for (int i = 0; i < 12; ++i) {
    const LensEstimate pass = learner.AddPass(PassThrough(Lens(-0.35), i, 4.0 + i));
    EXPECT_EQ(pass.chainsLeftOut, 1) << i;
  }
  ASSERT_TRUE(learner.HasLens());
  EXPECT_NEAR(learner.Lens().lambda, -0.35, 0.01);
}

// A sheet held still in front of the camera for many passes counts as one.
TEST(LensLearner, ASheetHeldStillCountsOnce) {
  LensLearner learner(kFrame);
  const SquareSides still = PassThrough(Lens(-0.2), 0);
  for (int i = 0; i < 20; ++i) learner.AddPass(still);
  EXPECT_EQ(learner.Passes(), 1);
  EXPECT_FALSE(learner.HasLens());
  learner.AddPass(PassThrough(Lens(-0.2), 1));
  EXPECT_EQ(learner.Passes(), 2);
}

// Bowing that follows the paper rather than the camera: the passes disagree, and no lens is
// given however many there are.
TEST(LensLearner, GivesNoLensWhenThePassesDisagree) {
  LensLearner learner(kFrame);
  const double bows[] = {-0.3, 0.1, -0.05, -0.45, 0.2, -0.2, 0.05, -0.38};
  for (int i = 0; i < 24; ++i) learner.AddPass(PassThrough(Lens(bows[i % 8]), i));
  EXPECT_GE(learner.Passes(), 20);
  EXPECT_FALSE(learner.HasLens()) << "spread " << learner.Spread();
  EXPECT_TRUE(learner.Lens().IsIdeal());
}

// A run seeded with what an earlier run learnt starts corrected; when the camera's lens is
// another (a camera of the same name), the new passes take over within the bounded summary.
TEST(LensLearner, StartsFromASeedAndLetsNewPassesTakeOver) {
  LensLearner learner(kFrame);
  learner.Seed(Lens(-0.3), 10);
  ASSERT_TRUE(learner.HasLens());
  EXPECT_DOUBLE_EQ(learner.Lens().lambda, -0.3);
  for (int i = 0; i < LensLearner::kKept; ++i) learner.AddPass(PassThrough(Lens(-0.1), i));
  EXPECT_EQ(learner.Passes(), LensLearner::kKept);
  ASSERT_TRUE(learner.HasLens());
  EXPECT_NEAR(learner.Lens().lambda, -0.1, 0.01);

  learner.Reset();
  EXPECT_FALSE(learner.HasLens());
  EXPECT_EQ(learner.Passes(), 0);
  EXPECT_TRUE(learner.Lens().IsIdeal());
}

// Through OpenCV's model of real webcams, with a tracer's jitter: the lens learnt over a run
// straightens the sides of the squares of later passes to a fraction of a pixel, the wide-angle
// lenses with the second term.
TEST(LensLearner, LearnsWebcamLensesThatStraightenLaterPasses) {
  struct WebcamCase {
    const char* what;
    double focal;
    cv::Vec<double, 5> coefficients;
    double bowing;  // the most left on the later passes' sides, pixels
  } const cases[] = {
      {"good webcam", 600, {-0.08, 0.02, 0, 0, 0}, 0.05},
      {"wide k1 -0.33", 470, {-0.33, 0.12, 0.0005, 0.001, 0}, 0.2},
      {"wide k1 -0.51", 430, {-0.51, 0.25, 0, 0, -0.03}, 0.25},
      // The bowing turns back so strongly near the corners that the two terms follow it only so
      // far (one term alone leaves 2.7 px).
      {"wide k1 -0.51, short focal", 380, {-0.51, 0.3, 0, 0, 0}, 1.5},
  };
  for (const WebcamCase& c : cases) {
    LensLearner learner(kFrame);
    for (int i = 0; i < 24; ++i) {
      SquareSides sides = synthetic::ThroughOpenCvLens(
          synthetic::IdealSquareSides(PoseOfPass(i), 2.0), kFrame, c.focal, c.coefficients);
      synthetic::AddTracingNoise(sides, 0.2, 100 + i);
      learner.AddPass(sides);
    }
    ASSERT_TRUE(learner.HasLens()) << c.what << " spread " << learner.Spread();
    double worst = 0;
    for (int j = 0; j < 6; ++j) {
      const synthetic::SquarePose later{{285.0 + 12 * j, 235.0 + 3 * j}, 440, 330, 4.0 - j, 0.05};
      worst = std::max(
          worst, LargestBowing(synthetic::ThroughOpenCvLens(synthetic::IdealSquareSides(later, 2.0),
                                                            kFrame, c.focal, c.coefficients),
                               learner.Lens()));
    }
    std::printf("%-27s lambda %.4f lambda2 %.4f: later sides bowed %.3f px\n", c.what,
                learner.Lens().lambda, learner.Lens().lambda2, worst);
    EXPECT_LT(worst, c.bowing) << c.what;
  }
}

// With the centre fitted in every pass, a run learns a principal point 18 px off the middle
// as well, and straightens later squares where the centre kept in the middle leaves 0.3 px.
TEST(LensLearner, LearnsACentreOffTheMiddleWhenAsked) {
  const double focal = 470;
  const cv::Vec<double, 5> coefficients(-0.33, 0.12, 0, 0, 0);
  const cv::Point2d offset(15, -10), principal = IdealLens(kFrame).centre + offset;
  auto view = [&](const synthetic::SquarePose& pose) {
    return synthetic::ThroughOpenCvLens(synthetic::IdealSquareSides(pose, 2.0), kFrame, focal,
                                        coefficients, offset);
  };
  LensLearnerOptions withCentre;
  withCentre.estimate.fitCentre = true;
  LensLearner fixed(kFrame), moving(kFrame, withCentre);
  for (int i = 0; i < 16; ++i) {
    SquareSides sides = view(PoseOfPass(i));
    synthetic::AddTracingNoise(sides, 0.2, 300 + i);
    fixed.AddPass(sides);
    moving.AddPass(sides);
  }
  ASSERT_TRUE(fixed.HasLens());
  ASSERT_TRUE(moving.HasLens());
  EXPECT_EQ(fixed.Lens().centre, IdealLens(kFrame).centre);
  EXPECT_LT(cv::norm(moving.Lens().centre - principal), 5.0) << moving.Lens().centre;
  double worstFixed = 0, worstMoving = 0;
  for (int j = 0; j < 4; ++j) {
    const SquareSides later = view({{290.0 + 15 * j, 238.0 + 4 * j}, 440, 330, 3.0 - j, 0.05});
    worstFixed = std::max(worstFixed, LargestBowing(later, fixed.Lens()));
    worstMoving = std::max(worstMoving, LargestBowing(later, moving.Lens()));
  }
  EXPECT_GT(worstFixed, 0.25);
  EXPECT_LT(worstMoving, 0.1);
}

// A 160-degree camera (a published calibration: f 358, k1 -0.313, k2 0.086, the principal point
// 14 px off the middle) through a run: with the wide-angle passes fitted in OpenCV's radial form
// the learner gives that form after a few passes, keeps it to the end of the run (the passes
// agree where two division terms wander), and straightens later squares; the division model
// alone leaves them pixels bowed.
TEST(LensLearner, LearnsAndHoldsAWideAngleLens) {
  const double focal = 358;
  const cv::Vec<double, 5> coefficients(-0.313, 0.086, 0, 0, 0);
  const cv::Point2d offset(7.6, -11.8);
  auto view = [&](const synthetic::SquarePose& pose) {
    return synthetic::ThroughOpenCvLens(synthetic::IdealSquareSides(pose, 2.0), kFrame, focal,
                                        coefficients, offset);
  };
  LensLearnerOptions wide;
  wide.polynomialFrom = LensLearnerOptions::kWideAngleFrom;
  LensLearner learner(kFrame, wide), division(kFrame);
  int firstLearnt = -1, heldAfter = 0;
  constexpr int kPasses = 24;
  for (int i = 0; i < kPasses; ++i) {
    SquareSides sides = view(PoseOfPass(i));
    synthetic::AddTracingNoise(sides, 0.2, 500 + i);
    learner.AddPass(sides);
    division.AddPass(sides);
    if (learner.HasLens() && firstLearnt < 0) firstLearnt = i + 1;
    if (firstLearnt > 0) heldAfter += learner.HasLens();
  }
  ASSERT_GT(firstLearnt, 0) << "spread " << learner.Spread();
  EXPECT_LE(firstLearnt, 8);
  EXPECT_EQ(heldAfter, kPasses - firstLearnt + 1);
  EXPECT_EQ(learner.Lens().form, LensForm::kPolynomial);
  const double scale = learner.Lens().norm / focal;
  EXPECT_NEAR(learner.Lens().lambda, coefficients[0] * scale * scale, 0.03);
  EXPECT_LT(cv::norm(learner.Lens().centre - (IdealLens(kFrame).centre + offset)), 5.0);
  double worst = 0, worstDivision = 0;
  for (int j = 0; j < 4; ++j) {
    const SquareSides later = view({{290.0 + 15 * j, 238.0 + 4 * j}, 440, 330, 3.0 - j, 0.05});
    worst = std::max(worst, LargestBowing(later, learner.Lens()));
    worstDivision = std::max(worstDivision, LargestBowing(later, division.Lens()));
  }
  std::printf("wide-angle learnt from pass %d: later sides bowed %.3f px (division %.3f px)\n",
              firstLearnt, worst, worstDivision);
  EXPECT_LT(worst, 0.3);
  EXPECT_GT(worstDivision, 3 * worst);
}

// A pass with a side missing (the tracer lost it) or untrustworthy counts for nothing.
TEST(LensLearner, PassesWithoutFourSidesDoNotCount) {
  LensLearner learner(kFrame);
  for (int i = 0; i < 8; ++i) {
    SquareSides sides = PassThrough(Lens(-0.2), i);
    sides[i % 4].clear();
    learner.AddPass(sides);
  }
  EXPECT_EQ(learner.Passes(), 0);
  EXPECT_FALSE(learner.HasLens());
}

}  // namespace
}  // namespace quorvel
