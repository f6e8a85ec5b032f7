// Sheet locator: choice of the component, margin, size, corner searches, warp and border check.
#include "engine/sheet_locator.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "engine/internal/component_summary.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

// Border positions (corners twice) of a camera frame, and the 70 % of them that a located sheet's
// outline must cover: 2240 and 1568.
constexpr int kBorderPositions = 2 * (kFrameWidth + kFrameHeight);
constexpr int kSeventyPercent = kBorderPositions * 7 / 10;

// Border positions (corners twice) holding 255.
int BorderCount(const cv::Mat& img) {
  int n = 0;
  for (int x = 0; x < img.cols; ++x) {
    n += (img.at<uchar>(0, x) == 255) + (img.at<uchar>(img.rows - 1, x) == 255);
  }
  for (int y = 0; y < img.rows; ++y) {
    n += (img.at<uchar>(y, 0) == 255) + (img.at<uchar>(y, img.cols - 1) == 255);
  }
  return n;
}

// A label map with rectangles of given numbers, plus the images LocateSheet needs.
class Locator : public ::testing::Test {
 protected:
  void Make(int w, int h) {
    map_.Create(w, h);
    raw_ = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
    gray_ = cv::Mat(h, w, CV_8UC1, cv::Scalar(128));
    sheetMarks_ = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
    sheetGray_ = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
  }
  // Labels every pixel of the rectangle from (x0, y0) to (x1, y1), both included.
  void Fill(int label, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) map_.labels[static_cast<size_t>(y) * map_.width + x] = label;
    }
  }
  void Set(int label, int x, int y) {
    map_.labels[static_cast<size_t>(y) * map_.width + x] = label;
  }
  int Locate(int count) { return LocateSheet(map_, count, raw_, sheetMarks_, gray_, sheetGray_); }
  bool OutputsUntouched() const {
    return cv::countNonZero(sheetMarks_) == 0 && cv::countNonZero(sheetGray_) == 0;
  }
  LabelMap map_;
  cv::Mat raw_, gray_, sheetMarks_, sheetGray_;
};

TEST_F(Locator, NoComponentReturnsZeroWithoutLookingAtTheMap) {
  Make(100, 100);
  map_.labels.clear();  // a map that could not be read
  EXPECT_EQ(Locate(0), 0);
  EXPECT_TRUE(OutputsUntouched());
}

TEST_F(Locator, LabelsOutsideOneToCountAreRejected) {
  Make(100, 100);
  Fill(1, 20, 20, 60, 60);
  Set(3, 70, 70);
  EXPECT_EQ(Locate(2), kLocateBadLabel);
  Set(-1, 70, 70);
  EXPECT_EQ(Locate(2), kLocateBadLabel);
  // A count beyond the number of pixels cannot belong to this map.
  Set(0, 70, 70);
  EXPECT_EQ(Locate(100 * 100 + 1), kLocateBadLabel);
  EXPECT_TRUE(OutputsUntouched());
}

TEST_F(Locator, ComponentsWithoutPixelsAreEmpty) {
  Make(100, 100);
  EXPECT_EQ(Locate(3), kLocateEmpty);
}

// Component 1 hugs the left edge; 2 is well placed; both have 79 x 81 pixels.
TEST_F(Locator, TieGoesToTheLowerNumber) {
  Make(200, 200);
  Fill(1, 2, 60, 80, 140);
  Fill(2, 100, 60, 178, 140);
  EXPECT_EQ(Locate(2), kLocateTooCloseToBound);
  Fill(2, 2, 60, 80, 140);
  Fill(1, 100, 60, 178, 140);
  EXPECT_EQ(Locate(2), kLocateNoSquare);  // found and warped, but raw marks are empty
}

// The corner searches reach every corner of these rectangles, so passing the margin test shows
// as -6 (the raw marks are empty).
TEST_F(Locator, MarginOfTenIsStillInside) {
  struct Case {
    int x0, y0, x1, y1;
    int code;
  };
  // A camera frame: the band is 10 <= x <= W - 10 (630), 10 <= y <= H - 10 (470).
  constexpr int W = kFrameWidth, H = kFrameHeight;
  const Case cases[] = {
      {9, 50, W - 50, H - 50, kLocateTooCloseToBound}, {10, 50, W - 50, H - 50, kLocateNoSquare},
      {50, 9, W - 50, H - 50, kLocateTooCloseToBound}, {50, 10, W - 50, H - 50, kLocateNoSquare},
      {50, 50, W - 9, H - 50, kLocateTooCloseToBound}, {50, 50, W - 10, H - 50, kLocateNoSquare},
      {50, 50, W - 50, H - 9, kLocateTooCloseToBound}, {50, 50, W - 50, H - 10, kLocateNoSquare},
  };
  for (const Case& c : cases) {
    Make(W, H);
    Fill(1, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(Locate(1), c.code) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
  }
}

TEST_F(Locator, BoundingBoxExtentsMustMultiplyToAHundred) {
  struct Case {
    int width, height;  // extents: differences of coordinates
    int code;
  };
  for (const Case c : {Case{12, 8, kLocateTooSmall}, Case{10, 10, kLocateNoSquare},
                       Case{100, 0, kLocateTooSmall}, Case{99, 1, kLocateTooSmall}}) {
    Make(200, 200);
    Fill(1, 100 - c.width / 2, 95, 100 - c.width / 2 + c.width, 95 + c.height);
    EXPECT_EQ(Locate(1), c.code) << c.width << " x " << c.height;
  }
}

// The top-left search walks only the triangle x + y <= min(W, H) - 1 from its corner.
TEST_F(Locator, EachCornerSearchNeedsElevenPixels) {
  for (const int reachingIn : {10, 11}) {
    Make(100, 100);
    Fill(1, 50, 50, 89, 89);  // x + y >= 100 everywhere: out of the top-left search's reach
    for (int i = 0; i < reachingIn; ++i) Set(1, 20 + i, 60);
    EXPECT_EQ(Locate(1), reachingIn == 10 ? kLocateNoCorner : kLocateNoSquare);
  }
}

TEST_F(Locator, StraightensADrawnOutlineOntoTheWholePicture) {
  Make(kFrameWidth, kFrameHeight);
  // A tilted square outline, 3 pixels wide, in the marks; the same outline dilated in the map.
  const std::vector<cv::Point> quad = {{80, 60}, {560, 80}, {580, 420}, {60, 400}};
  cv::polylines(raw_, quad, true, cv::Scalar(255), 3);
  cv::Mat dilated;
  cv::dilate(raw_, dilated, cv::Mat());
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      if (dilated.at<uchar>(y, x)) Set(1, x, y);
    }
  }
  Set(2, 300, 200);  // a smaller component
  const cv::Point middle(kFrameWidth / 2, kFrameHeight / 2);
  cv::circle(gray_, middle, 20, cv::Scalar(0), cv::FILLED);
  EXPECT_EQ(Locate(2), 1);
  // The outline now runs along the border of the warped marks, the disc is near the middle.
  const int onBorder = BorderCount(sheetMarks_);
  EXPECT_GE(onBorder, kSeventyPercent);
  EXPECT_EQ(sheetGray_.at<uchar>(middle), 0);
  EXPECT_EQ(sheetGray_.at<uchar>(100, 100), 128);
}

// 1568 of 2240 border positions is a ratio of exactly 0.7 (in single precision) and passes;
// 1567 does not. The raw marks are lengthened along the square's top edge one pixel at a time,
// and whatever the warp makes of it, the code must follow the count on the border.
TEST_F(Locator, SeventyPercentOfTheBorderIsEnough) {
  bool sawOneShort = false, sawExactly = false;
  for (int end = 560; end <= 620; ++end) {
    Make(kFrameWidth, kFrameHeight);
    Fill(1, 20, 20, 620, 460);
    // The left and right edges of the square (where the corner averages put them) and part of
    // the top edge.
    raw_.col(21).setTo(255);
    raw_.col(619).setTo(255);
    raw_(cv::Range(21, 22), cv::Range(20, end)).setTo(255);
    const int code = Locate(1);
    const int onBorder = BorderCount(sheetMarks_);
    ASSERT_EQ(code, onBorder >= kSeventyPercent ? 1 : kLocateNoSquare) << onBorder << " at " << end;
    sawOneShort |= onBorder == kSeventyPercent - 1;
    sawExactly |= onBorder == kSeventyPercent;
  }
  EXPECT_TRUE(sawOneShort);
  EXPECT_TRUE(sawExactly);
}

// The frame pipeline leaves the locator's warp pending until it knows the sheet keeps it: the
// code, the border check and the pictures finished afterwards are those of the warp made at once.
// Squares whose outline covers the border's 70 % or just misses it (the warp written for both),
// and one too close to the frame's edge (nothing warped, pictures cleared).
TEST_F(Locator, PendingWarpGivesTheCodeAndPicturesOfTheWarpMadeAtOnce) {
  struct Case {
    int x0, y0, x1, y1, topEnd;
  };
  std::vector<Case> cases = {{5, 20, 620, 460, 600}};  // too close to the left edge
  for (int end = 560; end <= 620; end += 3) cases.push_back({20, 20, 620, 460, end});
  for (int shift = 0; shift < 9; ++shift) cases.push_back({20 + shift, 25, 600, 440 + shift, 590});
  bool sawLocated = false, sawNoSquare = false;
  for (const Case& c : cases) {
    Make(kFrameWidth, kFrameHeight);
    Fill(1, c.x0, c.y0, c.x1, c.y1);
    raw_.col(c.x0 + 1).setTo(255);
    raw_.col(c.x1 - 1).setTo(255);
    raw_(cv::Range(c.y0 + 1, c.y0 + 2), cv::Range(c.x0, c.topEnd)).setTo(255);
    cv::randu(gray_, 0, 256);
    std::vector<ComponentSummary> summaries(2, ComponentSummary::Empty(kFrameWidth, kFrameHeight));
    for (int y = c.y0; y <= c.y1; ++y) summaries[1].AddRun(c.x0, c.x1, y);

    cv::Mat fullMarks(raw_.size(), CV_8UC1, cv::Scalar(9)), fullGray = fullMarks.clone();
    const int full = internal::LocateSummarizedSheet(
        map_, summaries, raw_, fullMarks, gray_, fullGray, internal::SheetOutputs::kWrittenInFull);
    cv::Mat marks(raw_.size(), CV_8UC1, cv::Scalar(9)), gray = marks.clone();
    internal::FoundSquare found;
    const int pending = internal::LocateSummarizedSheet(
        map_, summaries, raw_, marks, gray_, gray, internal::SheetOutputs::kWarpPending, &found);
    ASSERT_EQ(pending, full) << c.x0 << " " << c.topEnd;
    EXPECT_EQ(found.warpPending, full > 0 || full == kLocateNoSquare);
    internal::FinishLocatedWarp(found, raw_, marks, gray_, gray);
    EXPECT_FALSE(found.warpPending);
    EXPECT_EQ(cv::countNonZero(marks != fullMarks), 0) << c.x0 << " " << c.topEnd;
    EXPECT_EQ(cv::countNonZero(gray != fullGray), 0) << c.x0 << " " << c.topEnd;
    sawLocated |= full == 1;
    sawNoSquare |= full == kLocateNoSquare;
  }
  EXPECT_TRUE(sawLocated);
  EXPECT_TRUE(sawNoSquare);
}

TEST_F(Locator, PicturesSmallerThanTheMarginsAreNeverLocated) {
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(15, 15), cv::Size(20, 200)}) {
    Make(size.width, size.height);
    Fill(1, 0, 0, size.width - 1, size.height - 1);
    EXPECT_EQ(Locate(1), kLocateTooCloseToBound) << size;
    EXPECT_TRUE(OutputsUntouched());
  }
}

TEST_F(Locator, MismatchedArgumentsAreRefusedAndMissingOutputsMade) {
  Make(100, 100);
  Fill(1, 20, 20, 80, 80);
  cv::Mat smallGray(99, 100, CV_8UC1, cv::Scalar(0));
  EXPECT_EQ(LocateSheet(map_, 1, raw_, sheetMarks_, smallGray, sheetGray_), 0);
  cv::Mat noMarks, noGray;
  EXPECT_EQ(LocateSheet(map_, 1, raw_, noMarks, gray_, noGray), kLocateNoSquare);
  EXPECT_EQ(noMarks.size(), gray_.size());
  EXPECT_EQ(cv::countNonZero(noMarks), 0);
}

}  // namespace
}  // namespace quorvel
