// The pass's own colour-to-gray conversion must give what OpenCV's gives, for every colour, on
// every path, for rows of any length and for views into larger pictures.
#include "engine/internal/gray_conversion.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "tests/engine/simd_levels.h"

namespace quorvel {
namespace {

class GrayConversion : public ::testing::TestWithParam<quorvel::SimdLevel> {};

TEST_P(GrayConversion, EveryColourAsOpenCvConvertsIt) {
  // All 2^24 colours, one per pixel.
  cv::Mat all(4096, 4096, CV_8UC3);
  for (int i = 0; i < 4096 * 4096; ++i) {
    uchar* p = all.data + 3 * static_cast<size_t>(i);
    p[0] = static_cast<uchar>(i);
    p[1] = static_cast<uchar>(i >> 8);
    p[2] = static_cast<uchar>(i >> 16);
  }
  cv::Mat expected, got;
  cv::cvtColor(all, expected, cv::COLOR_BGR2GRAY);
  internal::BgrToGray(all, got, GetParam());
  EXPECT_EQ(cv::countNonZero(got != expected), 0);
}

TEST_P(GrayConversion, RowsOfAnyLengthAndViews) {
  cv::Mat big(40, 300, CV_8UC3);
  cv::randu(big, 0, 256);
  for (const int width : {1, 15, 16, 17, 33, 250}) {
    const cv::Mat view = big(cv::Rect(7, 3, width, 30));
    cv::Mat expected, got;
    cv::cvtColor(view, expected, cv::COLOR_BGR2GRAY);
    internal::BgrToGray(view, got, GetParam());
    EXPECT_EQ(cv::countNonZero(got != expected), 0) << width;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, GrayConversion, AllSimdLevels(), SimdLevelName);

}  // namespace
}  // namespace quorvel
