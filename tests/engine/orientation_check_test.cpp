// The orientation mark on drawn straightened pictures: at home, at the 180-degree place, at
// neither, at both, half filled, and with windows off the picture.
#include "engine/orientation_check.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace quorvel {
namespace {

// A 10 x 8 window near the top-right corner; its 180-degree place has the corner
// (640 - 600 - 10, 480 - 20 - 8) = (30, 452).
const OrientationMark kMark{"fangxiang", 600, 20, 10, 8};
const cv::Rect kHome(600, 20, 10, 8);
const cv::Rect kTurnedPlace(30, 452, 10, 8);

// Marks the first n pixels (row after row) of a window.
void Fill(cv::Mat& marks, const cv::Rect& r, int n) {
  for (int i = 0; i < n; ++i) marks.at<uchar>(r.y + i / r.width, r.x + i % r.width) = 255;
}

TEST(OrientationCheck, TellsWhereTheMarkShows) {
  constexpr int kAll = 80;
  constexpr int kHalf = 40;  // not more than half: no mark
  const struct {
    const char* what;
    int home;    // pixels marked in the home window
    int turned;  // in the 180-degree window
    OrientationFound found;
  } cases[] = {
      {"at home", kAll, 0, OrientationFound::kInPlace},
      {"at the turned place", 0, kAll, OrientationFound::kTurned},
      {"at neither", 0, 0, OrientationFound::kNone},
      {"at both", kAll, kAll, OrientationFound::kNone},
      {"half a window is no mark", kHalf, 0, OrientationFound::kNone},
      {"one pixel more is", kHalf + 1, 0, OrientationFound::kInPlace},
      {"a smudge at the turned place does not hide the mark", kAll, kHalf,
       OrientationFound::kInPlace},
  };
  for (const auto& c : cases) {
    cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(0));
    Fill(marks, kHome, c.home);
    Fill(marks, kTurnedPlace, c.turned);
    EXPECT_EQ(CheckOrientation(marks, kMark), c.found) << c.what;
  }
}

TEST(OrientationCheck, WindowsOffThePictureShowNothing) {
  cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(255));
  // Reaching the last column: skipped like an answer window, and its turned place starts at 0.
  const OrientationMark edge{"fangxiang", 630, 20, 10, 8};
  EXPECT_EQ(CheckOrientation(marks, edge), OrientationFound::kTurned);
  const OrientationMark outside{"fangxiang", -5, 20, 10, 8};
  EXPECT_EQ(CheckOrientation(marks, outside), OrientationFound::kNone);
  EXPECT_EQ(CheckOrientation(cv::Mat(480, 640, CV_8UC3), kMark), OrientationFound::kNone);
}

}  // namespace
}  // namespace quorvel
