// The mark dilation against cv::dilate on every level of vector instructions.
#include "engine/internal/mark_dilation.h"

#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "tests/engine/simd_levels.h"
#include "tests/engine/test_pictures.h"

namespace quorvel {
namespace {

class MarkDilation : public ::testing::TestWithParam<quorvel::SimdLevel> {};

// Random masks of 0 and 255 whose rows end inside, on and just past the 64-pixel words, marks
// on the picture's edges, and masks that are views into larger pictures.
TEST_P(MarkDilation, MatchesOpenCvPixelForPixel) {
  std::mt19937 rng(99);
  const cv::Size sizes[] = {{1, 1}, {63, 5}, {64, 3}, {65, 9}, {130, 7}, {640, 480}, {1, 40}};
  for (const cv::Size size : sizes) {
    for (const unsigned density : {0u, 2u, 30u, 100u}) {  // percent of marked pixels
      cv::Mat raw(size, CV_8UC1);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) raw.at<uchar>(y, x) = rng() % 100 < density ? 255 : 0;
      }
      raw.at<uchar>(0, size.width - 1) = 255;
      raw.at<uchar>(size.height - 1, 0) = 255;
      // A view into a larger picture: cv::dilate reads the pixels around the view (here 255).
      for (const cv::Mat& source : {raw, test::StridedCopy(raw, 255)}) {
        cv::Mat expected;
        cv::dilate(source, expected, cv::Mat());
        cv::Mat got(size, CV_8UC1, cv::Scalar(7));
        internal::DilateMarks(source, got, GetParam());
        ASSERT_EQ(cv::countNonZero(got != expected), 0)
            << size << ", " << density << "% marked, step " << source.step[0];
      }
    }
  }
}

// An output of another size is made anew; one that is a view into a larger picture is written
// only inside the view.
TEST_P(MarkDilation, FitsTheOutput) {
  const cv::Mat raw = test::Picture({"....", ".#..", "...."});
  cv::Mat expected;
  cv::dilate(raw, expected, cv::Mat());
  cv::Mat fresh(1, 1, CV_8UC1, cv::Scalar(9));
  internal::DilateMarks(raw, fresh, GetParam());
  EXPECT_EQ(cv::countNonZero(fresh != expected), 0);

  cv::Mat larger(5, 6, CV_8UC1, cv::Scalar(9));
  cv::Mat view = larger(cv::Rect(1, 1, 4, 3));
  internal::DilateMarks(raw, view, GetParam());
  EXPECT_EQ(view.data, larger.ptr(1) + 1);
  EXPECT_EQ(cv::countNonZero(view != expected), 0);
  EXPECT_EQ(cv::countNonZero(larger.row(0) != 9), 0);
  EXPECT_EQ(cv::countNonZero(larger.col(5) != 9), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, MarkDilation, AllSimdLevels(), SimdLevelName);

}  // namespace
}  // namespace quorvel
