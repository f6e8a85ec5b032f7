// Contrast stretch and dark-mark detector on drawn pictures.
#include "engine/mark_detector.h"

#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "engine/internal/mark_paths.h"
#include "template/frame_size.h"
#include "tests/engine/simd_levels.h"
#include "tests/engine/test_pictures.h"

namespace quorvel {
namespace {

int CountNonZero(const cv::Mat& m) {
  return cv::countNonZero(m);
}

TEST(StretchContrast, FlatPictureIsLeftAlone) {
  cv::Mat gray(20, 30, CV_8UC1, cv::Scalar(77));
  EXPECT_EQ(StretchContrast(gray), 0);
  EXPECT_EQ(CountNonZero(gray != 77), 0);
}

TEST(StretchContrast, TwoNeighbouringLevelsSpreadToFullRange) {
  cv::Mat gray = (cv::Mat_<uchar>(2, 3) << 30, 31, 30, 31, 31, 30);
  EXPECT_EQ(StretchContrast(gray), 1);
  const cv::Mat expected = (cv::Mat_<uchar>(2, 3) << 0, 255, 0, 255, 255, 0);
  EXPECT_EQ(CountNonZero(gray != expected), 0);
}

// Division first, then * 255, truncated: with min 10 and max 200, 100 -> 90/190*255 = 120.79.
TEST(StretchContrast, TruncatesTheDoubleFormula) {
  struct Case {
    int in, out;
  };
  const Case cases[] = {{10, 0}, {11, 1}, {100, 120}, {105, 127}, {199, 253}, {200, 255}};
  cv::Mat gray(1, std::size(cases), CV_8UC1);
  for (size_t i = 0; i < std::size(cases); ++i) gray.at<uchar>(0, i) = cases[i].in;
  ASSERT_EQ(StretchContrast(gray), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(gray.at<uchar>(0, i), cases[i].out) << "input " << cases[i].in;
  }
}

TEST(StretchContrast, ReadsOnlyItsOwnRowsOfAView) {
  // The bright pixels around the view must neither count as the maximum nor be rewritten.
  cv::Mat big(6, 9, CV_8UC1, cv::Scalar(255));
  cv::Mat view = big(cv::Rect(3, 2, 2, 2));
  cv::Mat((cv::Mat_<uchar>(2, 2) << 100, 110, 120, 100)).copyTo(view);
  ASSERT_EQ(StretchContrast(view), 1);
  EXPECT_EQ(view.at<uchar>(0, 0), 0);
  EXPECT_EQ(view.at<uchar>(1, 0), 255);
  EXPECT_EQ(view.at<uchar>(0, 1), 127);
  EXPECT_EQ(CountNonZero(big != 255), 3);
}

TEST(StretchContrast, RefusesPicturesItCannotRead) {
  cv::Mat empty;
  EXPECT_EQ(StretchContrast(empty), 0);
  cv::Mat color(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
  EXPECT_EQ(StretchContrast(color), 0);
}

class DarkMarks : public ::testing::Test {
 protected:
  cv::Mat Detect(const cv::Mat& gray) {
    cv::Mat mask(gray.size(), CV_8UC1, cv::Scalar(0));
    EXPECT_EQ(DetectDarkMarks(gray, mask), 1);
    return mask;
  }
};

TEST_F(DarkMarks, ThinVerticalLineIsMarkedAwayFromTheEdge) {
  cv::Mat gray(40, 50, CV_8UC1, cv::Scalar(255));
  cv::line(gray, {20, 0}, {20, 39}, cv::Scalar(0));
  const cv::Mat mask = Detect(gray);
  cv::Mat expected(gray.size(), CV_8UC1, cv::Scalar(0));
  expected(cv::Range(5, 35), cv::Range(20, 21)).setTo(255);
  EXPECT_EQ(CountNonZero(mask != expected), 0);
}

// Inside and edges of a broad square keep a probe inside; only its corners show marks.
TEST_F(DarkMarks, BroadSquareShowsOnlyItsCorners) {
  cv::Mat gray(80, 90, CV_8UC1, cv::Scalar(255));
  const cv::Rect square(25, 20, 30, 30);
  gray(square).setTo(0);
  const cv::Mat mask = Detect(gray);
  cv::Mat expected(gray.size(), CV_8UC1, cv::Scalar(0));
  for (const cv::Point c :
       {cv::Point(25, 20), cv::Point(50, 20), cv::Point(25, 45), cv::Point(50, 45)}) {
    expected(cv::Rect(c, cv::Size(5, 5))).setTo(255);
  }
  EXPECT_EQ(CountNonZero(mask != expected), 0);
}

TEST_F(DarkMarks, SmallDotIsMarkedWhole) {
  cv::Mat gray(30, 30, CV_8UC1, cv::Scalar(255));
  gray(cv::Rect(12, 14, 3, 3)).setTo(0);
  const cv::Mat mask = Detect(gray);
  EXPECT_EQ(CountNonZero(mask), 9);
  EXPECT_EQ(CountNonZero(mask(cv::Rect(12, 14, 3, 3))), 9);
}

// probe - c >= 51 is a mark, 50 is not, whatever the absolute level.
TEST_F(DarkMarks, ContrastMustReachFiftyOne) {
  struct Case {
    int background, stroke;
    bool marked;
  };
  for (const Case c : {Case{150, 100, false}, Case{151, 100, true}, Case{51, 0, true},
                       Case{255, 205, false}, Case{255, 204, true}}) {
    cv::Mat gray(21, 21, CV_8UC1, cv::Scalar(c.background));
    gray.at<uchar>(10, 10) = static_cast<uchar>(c.stroke);
    const cv::Mat mask = Detect(gray);
    EXPECT_EQ(mask.at<uchar>(10, 10), c.marked ? 255 : 0) << c.background << " / " << c.stroke;
    EXPECT_EQ(CountNonZero(mask), c.marked ? 1 : 0);
  }
}

TEST_F(DarkMarks, FiveBorderPixelsAreNeverWritten) {
  // Dots of one pixel wherever there is room for the probes' bright background.
  cv::Mat gray(30, 40, CV_8UC1, cv::Scalar(255));
  for (int y = 0; y < gray.rows; y += 2) {
    for (int x = 0; x < gray.cols; x += 2) gray.at<uchar>(y, x) = 0;
  }
  // Every other pixel dark: the probes 5 away (odd distance) are bright.
  const cv::Mat mask = Detect(gray);
  cv::Mat inner(gray.size(), CV_8UC1, cv::Scalar(0));
  inner(cv::Rect(5, 5, gray.cols - 10, gray.rows - 10)).setTo(255);
  EXPECT_EQ(CountNonZero(mask & ~inner), 0);
  EXPECT_GT(CountNonZero(mask), 0);
}

TEST_F(DarkMarks, PicturesWithinTheMarginGetNoMark) {
  for (const cv::Size size :
       {cv::Size(10, 30), cv::Size(30, 10), cv::Size(1, 1), cv::Size(11, 11)}) {
    cv::Mat gray(size, CV_8UC1, cv::Scalar(255));
    gray.at<uchar>(size.height / 2, size.width / 2) = 0;
    const cv::Mat mask = Detect(gray);
    const bool roomForOne = size.width == 11 && size.height == 11;
    EXPECT_EQ(CountNonZero(mask), roomForOne ? 1 : 0) << size;
  }
}

TEST_F(DarkMarks, KeepsWhatTheMaskHeldAndHonoursRowSteps) {
  cv::Mat gray(30, 30, CV_8UC1, cv::Scalar(255));
  gray.at<uchar>(15, 15) = 0;
  cv::Mat view = test::StridedCopy(gray, 0);
  cv::Mat mask = test::StridedCopy(cv::Mat(30, 30, CV_8UC1, cv::Scalar(0)), 9);
  mask.at<uchar>(20, 20) = 7;
  EXPECT_EQ(DetectDarkMarks(view, mask), 1);
  EXPECT_EQ(mask.at<uchar>(15, 15), 255);
  EXPECT_EQ(mask.at<uchar>(20, 20), 7);
  EXPECT_EQ(CountNonZero(mask), 2);
}

// The rule written out pixel by pixel: a mark where both probes 5 away along one of the four
// directions are brighter by 51 or more; everything else keeps what the mask held.
cv::Mat LiteralMarks(const cv::Mat& gray, const cv::Mat& before) {
  cv::Mat mask = before.clone();
  const auto brighter = [&](int x, int y, int c) { return gray.at<uchar>(y, x) - c >= 51; };
  for (int y = 5; y < gray.rows - 5; ++y) {
    for (int x = 5; x < gray.cols - 5; ++x) {
      const int c = gray.at<uchar>(y, x);
      if ((brighter(x - 5, y, c) && brighter(x + 5, y, c)) ||
          (brighter(x, y - 5, c) && brighter(x, y + 5, c)) ||
          (brighter(x - 5, y - 5, c) && brighter(x + 5, y + 5, c)) ||
          (brighter(x + 5, y - 5, c) && brighter(x - 5, y + 5, c))) {
        mask.at<uchar>(y, x) = 255;
      }
    }
  }
  return mask;
}

// Frames of the camera's size (where sixteen pixels are done at a time for all but a few
// columns) and widths that leave every remainder, against the literal rule. Half the pictures
// use only levels 50 and 51 apart, so that the contrast's boundary is met everywhere; the mask
// starts with noise that must be kept. Every level of vector instructions is run.
class DarkMarkPaths : public ::testing::TestWithParam<quorvel::SimdLevel> {};

TEST_P(DarkMarkPaths, MatchesTheRulePixelByPixelOnWholeFrames) {
  std::mt19937 rng(1907);
  const uchar levels[] = {0, 1, 50, 51, 52, 100, 150, 151, 152, 203, 204, 205, 254, 255};
  const cv::Size sizes[] = {{kFrameWidth, kFrameHeight},
                            {kFrameWidth + 1, kFrameHeight - 1},
                            {kFrameWidth - 3, 37},
                            {27, 40},
                            {26, 12},
                            {43, 19},
                            {59, 31}};
  for (const cv::Size size : sizes) {
    for (const bool boundaryLevels : {false, true}) {
      cv::Mat gray(size, CV_8UC1);
      cv::Mat before(size, CV_8UC1);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          gray.at<uchar>(y, x) =
              boundaryLevels ? levels[rng() % std::size(levels)] : static_cast<uchar>(rng());
          before.at<uchar>(y, x) = rng() % 4 == 0 ? static_cast<uchar>(rng()) : 0;
        }
      }
      const cv::Mat expected = LiteralMarks(gray, before);
      cv::Mat got = test::StridedCopy(before, 9);
      ASSERT_EQ(internal::DetectDarkMarksUpTo(test::StridedCopy(gray, 3), got, GetParam()), 1);
      EXPECT_EQ(CountNonZero(got != expected), 0) << size << (boundaryLevels ? " boundary" : "");
      EXPECT_GT(CountNonZero(expected != before), 0) << size;  // the picture holds marks
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, DarkMarkPaths, AllSimdLevels(), SimdLevelName);

TEST_F(DarkMarks, MismatchedPicturesAreRefused) {
  cv::Mat gray(30, 30, CV_8UC1, cv::Scalar(0));
  cv::Mat smaller(29, 30, CV_8UC1, cv::Scalar(0));
  EXPECT_EQ(DetectDarkMarks(gray, smaller), 0);
  EXPECT_EQ(CountNonZero(smaller), 0);
}

}  // namespace
}  // namespace quorvel
