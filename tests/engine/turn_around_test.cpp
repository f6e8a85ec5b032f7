// Turning a gray picture by 180 degrees must give what cv::flip gives, with the picture's range.
#include "engine/internal/turn_around.h"

#include <gtest/gtest.h>

#include <random>

#include <opencv2/core.hpp>

#include "template/frame_size.h"

namespace quorvel {
namespace {

// Widths around the sixteen-pixel groups, and views whose rows lie apart in a larger picture.
TEST(TurnAround, MatchesOpenCvsFlipWithTheRange) {
  std::mt19937 rng(5);
  const cv::Size sizes[] = {
      {kFrameWidth, kFrameHeight}, {1, 1}, {15, 2}, {16, 3}, {17, 5}, {33, 1}, {1, 7}, {47, 4}};
  for (const cv::Size size : sizes) {
    for (const bool view : {false, true}) {
      // The darkest and brightest levels sit at the view's last pixel and in its first row;
      // the picture around the view holds 0 and 255, which must not count.
      cv::Mat big(size.height + 4, size.width + 40, CV_8UC1, cv::Scalar(0));
      cv::Mat src = view ? big(cv::Rect(cv::Point(20, 2), size)) : cv::Mat(size, CV_8UC1);
      for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) src.at<uchar>(y, x) = 40 + rng() % 150;
      }
      if (view) big.row(0).setTo(255);
      src.at<uchar>(src.rows - 1, src.cols - 1) = 7;
      src.at<uchar>(0, src.cols / 2) = 201;
      cv::Mat expected;
      cv::flip(src, expected, -1);
      cv::Mat dst(size, CV_8UC1, cv::Scalar(99));
      const internal::GrayRange range = internal::TurnAround(src, dst);
      EXPECT_EQ(cv::countNonZero(dst != expected), 0) << size << " view " << view;
      double lo = 0.0, hi = 0.0;
      cv::minMaxLoc(src, &lo, &hi);
      EXPECT_EQ(range.lo, lo) << size;
      EXPECT_EQ(range.hi, hi) << size;
    }
  }
}

}  // namespace
}  // namespace quorvel
