// Motion check along the picture's border.
#include "engine/motion_check.h"

#include <gtest/gtest.h>

#include "template/frame_size.h"
#include "tests/engine/test_pictures.h"

namespace quorvel {
namespace {

// Border positions of a camera frame (corners twice): 2240, of which 224 are ten percent.
constexpr int kBorderPositions = 2 * (kFrameWidth + kFrameHeight);
constexpr int kTenPercent = kBorderPositions / 10;

class Motion : public ::testing::Test {
 protected:
  cv::Mat previous_{kFrameHeight, kFrameWidth, CV_8UC1, cv::Scalar(100)};
  cv::Mat current_ = previous_.clone();
  // Changes the first n pixels of the top row after its corner by `by` levels.
  void ChangeTopRow(int n, int by = 20) {
    for (int x = 1; x <= n; ++x) current_.at<uchar>(0, x) = static_cast<uchar>(100 + by);
  }
};

TEST_F(Motion, IdenticalFramesAreStill) {
  EXPECT_EQ(DetectMotion(previous_, current_), 0);
}

// 224 of 2240 changed is a ratio of exactly 0.1 (still), 225 moves.
TEST_F(Motion, TenPercentIsStillOneMoreMoves) {
  ChangeTopRow(kTenPercent);
  EXPECT_EQ(DetectMotion(previous_, current_), 0);
  ChangeTopRow(kTenPercent + 1);
  EXPECT_EQ(DetectMotion(previous_, current_), 1);
}

TEST_F(Motion, ADifferenceOfTenIsNoChange) {
  ChangeTopRow(400, 10);
  EXPECT_EQ(DetectMotion(previous_, current_), 0);
  ChangeTopRow(400, 11);
  EXPECT_EQ(DetectMotion(previous_, current_), 1);
  ChangeTopRow(400, -11);
  EXPECT_EQ(DetectMotion(previous_, current_), 1);
}

TEST_F(Motion, CornerPixelsCountTwice) {
  current_.at<uchar>(0, 0) = 200;  // 2 positions
  ChangeTopRow(kTenPercent - 2);
  EXPECT_EQ(DetectMotion(previous_, current_), 0);
  ChangeTopRow(kTenPercent - 1);
  EXPECT_EQ(DetectMotion(previous_, current_), 1);
}

TEST_F(Motion, OnlyTheBorderIsLookedAt) {
  current_(cv::Rect(1, 1, kFrameWidth - 2, kFrameHeight - 2)).setTo(255);
  EXPECT_EQ(DetectMotion(previous_, current_), 0);
  current_ += 11;  // the camera's exposure moves every pixel
  EXPECT_EQ(DetectMotion(previous_, current_), 1);
}

TEST_F(Motion, ReadsRowsThroughTheirStep) {
  const cv::Mat previous = test::StridedCopy(previous_, 0);
  const cv::Mat current = test::StridedCopy(current_, 255);
  EXPECT_EQ(DetectMotion(previous, current), 0);
}

TEST_F(Motion, FramesThatCannotBeComparedCountAsMoving) {
  EXPECT_EQ(DetectMotion(previous_, current_(cv::Rect(0, 0, kFrameWidth, kFrameHeight - 1))), 1);
  EXPECT_EQ(DetectMotion(cv::Mat(), cv::Mat()), 1);
  EXPECT_EQ(DetectMotion(cv::Mat(kFrameHeight, kFrameWidth, CV_8UC3), current_), 1);
}

}  // namespace
}  // namespace quorvel
