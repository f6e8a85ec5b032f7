// The learner over scripted runs: passes of squares drawn through a known lens at changing places,
// with a tracer's jitter, creased sheets, sheets held still and sheets whose bowing is the paper's.
#include "engine/lens_learner.h"

#include <gtest/gtest.h>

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

TEST(LensLearner, GivesTheLensOnceEnoughPassesAgree) {
  const LensLearnerOptions options;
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
