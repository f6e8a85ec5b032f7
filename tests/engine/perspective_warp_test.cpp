// The engine's own nearest-neighbour warp must give what OpenCV's warp gives, pixel for pixel.
#include "engine/internal/perspective_warp.h"

#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "template/frame_size.h"
#include "tests/engine/simd_levels.h"

namespace quorvel {
namespace {

cv::Mat Noise(cv::Size size, std::mt19937& rng) {
  cv::Mat m(size, CV_8UC1);
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) m.at<uchar>(y, x) = static_cast<uchar>(rng());
  }
  return m;
}

// Quadrilaterals from tame to wild (corners far outside, nearly degenerate, mirrored), onto
// pictures of several sizes, with the destination's previous content showing where the source
// ends.
// Each level of vector instructions is checked (levels the processor lacks run the next lower).
class PerspectiveWarp : public ::testing::TestWithParam<quorvel::SimdLevel> {};

TEST_P(PerspectiveWarp, MatchesOpenCvPixelForPixel) {
  const quorvel::SimdLevel simd = GetParam();
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> jitter(-60.0f, 60.0f);
  std::uniform_real_distribution<float> wild(-3000.0f, 3000.0f);
  const cv::Size sizes[] = {{kFrameWidth, kFrameHeight}, {65, 33}, {1, 1}, {130, 7}, {64, 64}};
  for (int round = 0; round < 60; ++round) {
    const cv::Size src = sizes[round % std::size(sizes)];
    const cv::Size dst = sizes[(round / 5) % std::size(sizes)];
    const float w = static_cast<float>(src.width), h = static_cast<float>(src.height);
    std::array<cv::Point2f, 4> from = {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h),
                                       cv::Point2f(0, h)};
    for (cv::Point2f& p : from) {
      p += round % 4 == 3 ? cv::Point2f(wild(rng), wild(rng))
                          : cv::Point2f(jitter(rng), jitter(rng));
    }
    if (round % 7 == 6) std::swap(from[1], from[3]);
    const std::array<cv::Point2f, 4> to = {cv::Point2f(0, 0), cv::Point2f(dst.width - 1.0f, 0),
                                           cv::Point2f(dst.width - 1.0f, dst.height - 1.0f),
                                           cv::Point2f(0, dst.height - 1.0f)};
    cv::Matx33f m;
    cv::Mat mView(3, 3, CV_32FC1, m.val);
    cv::getPerspectiveTransform(from.data(), to.data()).convertTo(mView, CV_32FC1);

    const cv::Mat a = Noise(src, rng), b = Noise(src, rng);
    const cv::Mat before = Noise(dst, rng);
    cv::Mat expectedA = before.clone(), expectedB = before.clone();
    cv::warpPerspective(a, expectedA, mView, dst, cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    cv::warpPerspective(b, expectedB, mView, dst, cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);

    cv::Mat gotA = before.clone(), gotB = before.clone();
    const internal::WarpPair pairs[] = {{&a, &gotA}, {&b, &gotB}};
    ASSERT_TRUE(internal::WarpPerspectiveNearest(m, pairs, internal::OutsideSource::kKeep, simd));
    ASSERT_EQ(cv::countNonZero(gotA != expectedA), 0) << "round " << round;
    ASSERT_EQ(cv::countNonZero(gotB != expectedB), 0) << "round " << round;

    // Writing 0 from outside is the warp onto a cleared picture.
    cv::Mat clearedA(dst, CV_8UC1, cv::Scalar(0)), clearedB = clearedA.clone();
    cv::warpPerspective(a, clearedA, mView, dst, cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    cv::warpPerspective(b, clearedB, mView, dst, cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    gotA = before.clone();
    gotB = before.clone();
    ASSERT_TRUE(
        internal::WarpPerspectiveNearest(m, pairs, internal::OutsideSource::kWriteZero, simd));
    ASSERT_EQ(cv::countNonZero(gotA != clearedA), 0) << "round " << round;
    ASSERT_EQ(cv::countNonZero(gotB != clearedB), 0) << "round " << round;
  }
}

TEST_P(PerspectiveWarp, SingularMatrixMatchesToo) {
  const cv::Matx33f singular(1, 2, 3, 2, 4, 6, 0, 0, 0);
  cv::Mat src(20, 30, CV_8UC1, cv::Scalar(7)), expected(20, 30, CV_8UC1, cv::Scalar(1));
  src.at<uchar>(0, 0) = 99;
  cv::Mat got = expected.clone();
  cv::warpPerspective(src, expected, cv::Mat(singular), expected.size(), cv::INTER_NEAREST,
                      cv::BORDER_TRANSPARENT);
  const internal::WarpPair pairs[] = {{&src, &got}};
  ASSERT_TRUE(internal::WarpPerspectiveNearest(singular, pairs, internal::OutsideSource::kKeep,
                                               GetParam()));
  EXPECT_EQ(cv::countNonZero(got != expected), 0);
}

// The horizon of the plane (where the divisor changes sign) crossing the destination, and a
// divisor small but never 0 across it: the blocks around them take the careful way, the others
// the quick one, and all must give OpenCV's pixels.
TEST_P(PerspectiveWarp, HorizonAcrossThePictureMatchesToo) {
  std::mt19937 rng(7);
  const cv::Mat src = Noise({kFrameWidth, kFrameHeight}, rng);
  const cv::Matx33d inverses[] = {
      {1, 0, 0, 0, 1, 0, -0.0025, 0, 1},                  // W = 0 along x = 400
      {0.5, 0, 0, 0, 0.5, 0, -1e-3, 0, 0.3195},           // W = 0 at x = 319.5
      {2e-5, 1e-7, 0, -1e-7, 2e-5, 0, 1e-9, 1e-9, 1e-5},  // W tiny, of one sign
      {1e-4, 0, 0, 0, 1e-4, 0, 0, 1e-6, 1e-9},            // the top rows far beyond the source
  };
  for (const cv::Matx33d& inverse : inverses) {
    const cv::Matx33f forward = inverse.inv();
    cv::Mat expected(src.size(), CV_8UC1, cv::Scalar(0)), got = expected.clone();
    cv::warpPerspective(src, expected, cv::Mat(forward), expected.size(), cv::INTER_NEAREST,
                        cv::BORDER_TRANSPARENT);
    const internal::WarpPair pairs[] = {{&src, &got}};
    ASSERT_TRUE(internal::WarpPerspectiveNearest(forward, pairs, internal::OutsideSource::kKeep,
                                                 GetParam()));
    EXPECT_EQ(cv::countNonZero(got != expected), 0) << cv::Mat(inverse);
    EXPECT_GT(cv::countNonZero(expected), 0) << cv::Mat(inverse);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PerspectiveWarp, AllSimdLevels(), SimdLevelName);

TEST(PerspectiveWarpArguments, RefusesPicturesThatDoNotFit) {
  cv::Mat src(10, 10, CV_8UC1, cv::Scalar(5)), other(10, 11, CV_8UC1, cv::Scalar(5));
  cv::Mat dst(10, 10, CV_8UC1, cv::Scalar(0)), dst2(9, 10, CV_8UC1, cv::Scalar(0));
  const cv::Matx33f identity = cv::Matx33f::eye();
  const internal::WarpPair mixedSources[] = {{&src, &dst}, {&other, &dst2}};
  EXPECT_FALSE(internal::WarpPerspectiveNearest(identity, mixedSources));
  const internal::WarpPair inPlace[] = {{&src, &src}};
  EXPECT_FALSE(internal::WarpPerspectiveNearest(identity, inPlace));
  EXPECT_EQ(cv::countNonZero(dst), 0);
}

}  // namespace
}  // namespace quorvel
