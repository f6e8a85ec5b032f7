// The plumb-line estimate on squares drawn through known lenses: the division model's own, and
// OpenCV's radial-tangential model with the coefficients of real webcams.
#include "engine/lens_estimate.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/testing/lens_squares.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

using synthetic::SquarePose;

const cv::Size kFrame(kFrameWidth, kFrameHeight);

LensModel Lens(double lambda) {
  LensModel lens = IdealLens(kFrame);
  lens.lambda = lambda;
  return lens;
}

struct DrawnCase {
  const char* what;
  double lambda;
  SquarePose pose;
  double noise;      // tracing jitter, pixels
  double tolerance;  // on lambda
};

// Squares at 60 to 75 % of the frame's width, off the centre, turned and tilted, through
// division-model lenses from strong barrel to pincushion; with and without a tracer's jitter.
TEST(LensEstimate, RecoversTheLambdaASquareWasDrawnWith) {
  const DrawnCase cases[] = {
      {"strong barrel, centred", -0.6, {{319.5, 239.5}, 440, 330, 0, 0}, 0.0, 0.002},
      {"strong barrel, off centre", -0.45, {{300, 250}, 470, 360, 4, 0.05}, 0.0, 0.002},
      {"medium barrel, turned", -0.25, {{330, 230}, 430, 330, -8, 0}, 0.0, 0.002},
      {"good webcam, tilted", -0.08, {{310, 245}, 420, 320, 2, 0.12}, 0.0, 0.002},
      {"ideal", 0.0, {{320, 240}, 400, 300, 3, 0.05}, 0.0, 0.002},
      {"pincushion", 0.15, {{325, 238}, 400, 300, -3, 0}, 0.0, 0.002},
      {"strong barrel, jitter", -0.5, {{315, 240}, 460, 350, 1, 0.03}, 0.2, 0.02},
      {"good webcam, jitter", -0.05, {{325, 235}, 420, 320, -2, 0.08}, 0.2, 0.02},
      {"pincushion, jitter", 0.2, {{320, 242}, 390, 300, 5, 0}, 0.2, 0.02},
  };
  for (const DrawnCase& c : cases) {
    SquareSides sides = synthetic::ThroughLens(synthetic::IdealSquareSides(c.pose), Lens(c.lambda));
    ASSERT_TRUE(synthetic::InsidePicture(sides, kFrame, 14)) << c.what;
    if (c.noise > 0) synthetic::AddTracingNoise(sides, c.noise, 7);
    const LensEstimate e = EstimateLens(sides, kFrame);
    EXPECT_NEAR(e.lens.lambda, c.lambda, c.tolerance) << c.what;
    EXPECT_TRUE(e.trustworthy) << c.what << " error " << e.lambdaError;
    EXPECT_EQ(e.chainsUsed, 4) << c.what;
    // Undistorting a strong barrel enlarges the jitter towards the corners.
    EXPECT_LE(e.residual, 1.5 * c.noise + 0.01) << c.what;
    EXPECT_EQ(e.lens.centre, IdealLens(kFrame).centre);
  }
}

// A webcam's principal point some pixels off the picture's middle: with the centre fixed there the
// wide lens's sides stay bowed by up to 0.7 px; the centre fitted takes them to a few hundredths
// and lands near the principal point.
TEST(LensEstimate, FitsTheCentreOfALensOffTheMiddle) {
  const double focal = 470;
  const cv::Vec<double, 5> lens(-0.33, 0.12, 0, 0, 0);
  LensEstimateOptions fixed, moving;
  fixed.secondTermFrom = moving.secondTermFrom = 0.2;
  moving.fitCentre = true;
  for (const cv::Point2d off : {cv::Point2d(10, -8), cv::Point2d(20, 15), cv::Point2d(-25, 5)}) {
    const cv::Point2d c = IdealLens(kFrame).centre + off;
    const SquareSides sides = synthetic::ThroughOpenCvLens(
        synthetic::IdealSquareSides({{300, 250}, 440, 330, 5, 0.08}), kFrame, focal, lens, off);
    const LensEstimate a = EstimateLens(sides, kFrame, fixed);
    const LensEstimate b = EstimateLens(sides, kFrame, moving);
    EXPECT_GT(LargestBowing(sides, a.lens), 0.3) << off;
    EXPECT_LT(LargestBowing(sides, b.lens), 0.06) << off;
    EXPECT_LT(cv::norm(b.lens.centre - c), 4.0) << off << " found " << b.lens.centre;
    EXPECT_TRUE(b.trustworthy) << off;

    // With a tracer's jitter the centre wanders more, the sides come out nearly as straight.
    SquareSides jittered = sides;
    synthetic::AddTracingNoise(jittered, 0.2, 21);
    const LensEstimate j = EstimateLens(jittered, kFrame, moving);
    EXPECT_LT(LargestBowing(sides, j.lens), 0.2) << off;
  }
}

// A small square in the middle of the picture hardly bows whatever the lens: with a tracer's
// jitter the estimate says it cannot tell.
TEST(LensEstimate, ASmallSquareInTheMiddleTellsLittle) {
  SquareSides sides = synthetic::ThroughLens(
      synthetic::IdealSquareSides({{319.5, 239.5}, 120, 90, 0, 0}), Lens(-0.1));
  synthetic::AddTracingNoise(sides, 0.2, 3);
  const LensEstimate e = EstimateLens(sides, kFrame);
  EXPECT_FALSE(e.trustworthy) << "lambda " << e.lens.lambda << " error " << e.lambdaError;
  EXPECT_GT(e.lambdaError, 0.02);
}

// A crease kinks one side: that side is left out and the other three still give the lens.
// Kinked on two sides (a crease across the sheet), the pass is not trusted.
TEST(LensEstimate, LeavesOutASideKinkedByACrease) {
  const SquarePose pose{{315, 245}, 450, 340, 2, 0.04};
  for (const double degrees : {4.0, 8.0, 16.0}) {
    SquareSides ideal = synthetic::IdealSquareSides(pose);
    synthetic::KinkSide(ideal, 0, degrees);
    const LensEstimate one = EstimateLens(synthetic::ThroughLens(ideal, Lens(-0.3)), kFrame);
    EXPECT_EQ(one.chainsLeftOut, 1) << degrees;
    EXPECT_NEAR(one.lens.lambda, -0.3, 0.005) << degrees;
    EXPECT_TRUE(one.trustworthy) << degrees;

    synthetic::KinkSide(ideal, 2, -degrees);
    const LensEstimate two = EstimateLens(synthetic::ThroughLens(ideal, Lens(-0.3)), kFrame);
    EXPECT_FALSE(two.trustworthy && std::abs(two.lens.lambda + 0.3) > 0.02)
        << degrees << ": trusted a wrong lambda " << two.lens.lambda;
  }
}

// A pencil mark touching the square, or a finger on it: here and there along the sides a short
// run of traced points strays 3 to 8 px off the side. The lens comes out as without them.
TEST(LensEstimate, StrayPointsPullLittle) {
  const SquarePose pose{{312, 244}, 440, 330, 3, 0.05};
  for (const double lambda : {-0.4, -0.15, 0.1}) {
    SquareSides sides =
        synthetic::ThroughLens(synthetic::IdealSquareSides(pose, 2.0), Lens(lambda));
    synthetic::AddTracingNoise(sides, 0.15, 11);
    for (int side = 0; side < 4; ++side) {
      EdgeChain& chain = sides[side];
      const cv::Point2f across = side % 2 == 0 ? cv::Point2f(0, 1) : cv::Point2f(1, 0);
      for (size_t start : {chain.size() / 5, chain.size() * 3 / 5}) {
        for (size_t k = start; k < start + 4; ++k) chain[k] += across * (3.0f + side + k % 2 * 2);
      }
    }
    const LensEstimate e = EstimateLens(sides, kFrame);
    EXPECT_NEAR(e.lens.lambda, lambda, 0.01) << lambda;
    EXPECT_TRUE(e.trustworthy) << lambda << " residual " << e.residual;
    EXPECT_EQ(e.chainsUsed, 4) << lambda;
  }
}

// The reading loop traces the sides in the frame turned by 180 degrees: the lens's centre stays,
// and the lens comes out the same.
TEST(LensEstimate, FrameTurnedBy180DegreesGivesTheSameLens) {
  SquareSides sides = synthetic::ThroughLens(
      synthetic::IdealSquareSides({{300, 250}, 450, 340, 4, 0.06}), Lens(-0.28));
  synthetic::AddTracingNoise(sides, 0.2, 5);
  SquareSides turned;
  for (int i = 0; i < 4; ++i) {
    for (const cv::Point2f& p : sides[(i + 2) % 4]) {
      turned[i].emplace_back(kFrame.width - 1 - p.x, kFrame.height - 1 - p.y);
    }
  }
  const LensEstimate a = EstimateLens(sides, kFrame), b = EstimateLens(turned, kFrame);
  EXPECT_NEAR(a.lens.lambda, b.lens.lambda, 1e-4);
  EXPECT_NEAR(a.lens.lambda, -0.28, 0.01);
  EXPECT_NEAR(a.residual, b.residual, 1e-3);
}

TEST(LensEstimate, NoChainsOrTooShortChainsGiveNoEstimate) {
  SquareSides sides;
  sides[0] = {{10, 10}, {20, 10}, {30, 11}};
  const LensEstimate e = EstimateLens(sides, kFrame);
  EXPECT_FALSE(e.trustworthy);
  EXPECT_EQ(e.chainsUsed, 0);
  EXPECT_TRUE(e.lens.IsIdeal());
}

// OpenCV's model with the coefficients of real webcams, up to the wide-angle ones: the division
// model fitted takes the bowing of the square's sides (up to 10 px) down to a fraction of a
// pixel; for the widest lenses the second term takes it further down.
struct OpenCvCase {
  const char* what;
  double focal;
  cv::Vec<double, 5> coefficients;  // k1, k2, p1, p2, k3
  double oneTerm;                   // largest bowing left by the one-term model, pixels
  double twoTerms;                  // the same with lambda2
};

TEST(LensEstimate, StraightensSidesSeenThroughOpenCvLenses) {
  const OpenCvCase cases[] = {
      {"good webcam", 600, {-0.08, 0.02, 0, 0, 0}, 0.05, 0.02},
      {"medium", 560, {-0.25, 0.05, 0, 0, 0}, 0.15, 0.02},
      {"pincushion", 620, {0.03, -0.01, 0, 0, 0}, 0.05, 0.02},
      // The division model has no tangential terms: what they bend stays.
      {"tangential", 580, {-0.18, 0.08, 0.002, -0.0015, 0}, 0.2, 0.2},
      {"wide k1 -0.33", 470, {-0.33, 0.12, 0.0005, 0.001, 0}, 0.25, 0.1},
      {"wide k1 -0.51", 430, {-0.51, 0.25, 0, 0, -0.03}, 0.5, 0.1},
      // Its k2 turns the bowing back so strongly that near the square's corners the division
      // model's terms cannot follow: the most either leaves there (1.8 px, 0.6 px) is what an
      // explicit calibration would be for.
      {"wide k1 -0.51, short focal", 380, {-0.51, 0.3, 0, 0, 0}, 2.0, 0.7},
  };
  const SquarePose poses[] = {{{319.5, 239.5}, 430, 330, 0, 0},
                              {{300, 250}, 440, 330, 5, 0.08},
                              {{340, 228}, 400, 300, -6, 0.03}};
  LensEstimateOptions twoTerms;
  twoTerms.fitLambda2 = true;
  for (const OpenCvCase& c : cases) {
    for (const SquarePose& pose : poses) {
      const SquareSides sides = synthetic::ThroughOpenCvLens(synthetic::IdealSquareSides(pose),
                                                             kFrame, c.focal, c.coefficients);
      ASSERT_TRUE(synthetic::InsidePicture(sides, kFrame, 10)) << c.what;
      const LensEstimate one = EstimateLens(sides, kFrame);
      const LensEstimate two = EstimateLens(sides, kFrame, twoTerms);
      const double before = LargestBowing(sides, IdealLens(kFrame));
      const double after = LargestBowing(sides, one.lens);
      const double after2 = LargestBowing(sides, two.lens);
      std::printf(
          "%-27s (%3.0f,%3.0f) bowing %5.2f px; lambda %.4f: %.3f px (rms %.3f); "
          "lambda %.4f lambda2 %.4f: %.3f px\n",
          c.what, pose.centre.x, pose.centre.y, before, one.lens.lambda, after, one.residual,
          two.lens.lambda, two.lens.lambda2, after2);
      EXPECT_LT(after, c.oneTerm) << c.what;
      EXPECT_LT(after2, c.twoTerms) << c.what;
      EXPECT_TRUE(one.trustworthy) << c.what;
      EXPECT_TRUE(two.trustworthy) << c.what;
    }
  }
}

}  // namespace
}  // namespace quorvel
