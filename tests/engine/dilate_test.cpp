// The engine's 3 x 3 dilation must give what cv::dilate with its default element gives.
#include "engine/internal/dilate.h"

#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "template/frame_size.h"

namespace quorvel {
namespace {

TEST(Dilate3x3, MatchesOpenCvOnAnyPicture) {
  std::mt19937 rng(77);
  const cv::Size sizes[] = {
      {kFrameWidth, kFrameHeight}, {1, 1}, {1, 9}, {9, 1}, {17, 3}, {33, 34}, {2, 2}};
  for (const cv::Size size : sizes) {
    for (const int density : {2, 30, 90}) {
      cv::Mat src(size, CV_8UC1);
      for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) {
          src.at<uchar>(y, x) = static_cast<int>(rng() % 100) < density ? rng() % 256 : 0;
        }
      }
      cv::Mat expected;
      cv::dilate(src, expected, cv::Mat());
      cv::Mat got(size, CV_8UC1, cv::Scalar(13));
      ASSERT_TRUE(internal::Dilate3x3(src, got));
      EXPECT_EQ(cv::countNonZero(got != expected), 0) << size << " density " << density;
    }
  }
}

TEST(Dilate3x3, RefusesInPlaceAndMismatchedPictures) {
  cv::Mat a(5, 5, CV_8UC1, cv::Scalar(0)), b(5, 6, CV_8UC1, cv::Scalar(0));
  EXPECT_FALSE(internal::Dilate3x3(a, a));
  EXPECT_FALSE(internal::Dilate3x3(a, b));
}

}  // namespace
}  // namespace quorvel
