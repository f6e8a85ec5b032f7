// Bubble reading (windows, fill threshold) and scoring (the table of marks against key).
#include "engine/bubble_grading.h"

#include <gtest/gtest.h>

#include <climits>

namespace quorvel {
namespace {

QuestionItem Question(int boxWidth, int boxHeight, std::vector<cv::Point> corners, int key = 0,
                      float full = 0.0f, float partial = 0.0f) {
  QuestionItem q;
  q.optionCount = static_cast<int>(corners.size());
  q.boxWidth = boxWidth;
  q.boxHeight = boxHeight;
  for (const cv::Point& c : corners) q.bubbles.push_back({c.x, c.y, 0});
  q.keyMask = key;
  q.fullScore = full;
  q.partialScore = partial;
  q.wrongScore = 7.0f;  // never awarded
  return q;
}

// Marks the first n pixels (row after row) of the window at (x, y) of w columns.
void Darken(cv::Mat& marks, int x, int y, int w, int n) {
  for (int i = 0; i < n; ++i) marks.at<uchar>(y + i / w, x + i % w) = 255;
}

class Sampling : public ::testing::Test {
 protected:
  cv::Mat marks_{200, 300, CV_8UC1, cv::Scalar(0)};
};

// 24 x 20 windows: threshold 240, so 240 dark pixels are not enough and 241 are.
TEST_F(Sampling, FillThresholdIsHalfTheFirstWindowStrictly) {
  QuestionList list = {Question(24, 20, {{10, 10}, {50, 10}})};
  Darken(marks_, 10, 10, 24, 240);
  Darken(marks_, 50, 10, 24, 241);
  EXPECT_EQ(FillThreshold(list), 240);
  EXPECT_EQ(SampleBubbles(marks_, list), 1);
  EXPECT_EQ(list[0].bubbles[0].darkCount, 240);
  EXPECT_EQ(list[0].bubbles[1].darkCount, 241);
  EXPECT_EQ(list[0].markedMask, 0b10);
}

TEST_F(Sampling, OddAreaTruncates) {
  QuestionList list = {Question(15, 15, {{10, 10}, {50, 10}})};
  Darken(marks_, 10, 10, 15, 112);
  Darken(marks_, 50, 10, 15, 113);
  SampleBubbles(marks_, list);
  EXPECT_EQ(list[0].markedMask, 0b10);
}

TEST_F(Sampling, LaterQuestionsUseTheFirstQuestionsThreshold) {
  QuestionList list = {Question(24, 20, {{10, 10}}), Question(10, 10, {{100, 100}})};
  marks_(cv::Rect(100, 100, 10, 10)).setTo(255);  // all 100 pixels dark, threshold still 240
  SampleBubbles(marks_, list);
  EXPECT_EQ(list[1].bubbles[0].darkCount, 100);
  EXPECT_EQ(list[1].markedMask, 0);
}

// The threshold comes from the first question's window whatever its options; only a first window
// of area 0 or below (which would make one dark pixel a filled bubble) gives way to the next
// question with a positive area. A probe question of 30 x 30 windows closes every list: its
// bubble A holds exactly threshold dark pixels (not filled), B one more (filled).
TEST_F(Sampling, FillThresholdComesFromTheFirstWindowWithAnArea) {
  struct Case {
    const char* what;
    QuestionList leading;
    int64_t threshold;
  };
  const Case cases[] = {
      {"first question with bubbles", {Question(24, 20, {{10, 10}})}, 240},
      {"first question with a window but no bubbles", {Question(24, 20, {})}, 240},
      {"first window of area 0, then a window without bubbles",
       {Question(0, 20, {{10, 10}}), Question(24, 20, {})},
       240},
      {"first window of negative height",
       {Question(24, -20, {{10, 10}}), Question(10, 10, {})},
       50},
      {"area negative beyond 32 bits", {Question(INT_MAX, INT_MIN, {}), Question(10, 10, {})}, 50},
      // Both sides negative still give a positive area: the first question keeps its say.
      {"both sides negative", {Question(-24, -20, {{10, 10}}), Question(10, 10, {})}, 240},
      {"no window before the probe has an area", {Question(0, 0, {})}, 450},
  };
  for (const Case& c : cases) {
    QuestionList list = c.leading;
    list.push_back(Question(30, 30, {{100, 100}, {150, 100}}));
    marks_.setTo(0);
    Darken(marks_, 100, 100, 30, static_cast<int>(c.threshold));
    Darken(marks_, 150, 100, 30, static_cast<int>(c.threshold) + 1);
    EXPECT_EQ(FillThreshold(list), c.threshold) << c.what;
    SampleBubbles(marks_, list);
    EXPECT_EQ(list.back().markedMask, 0b10) << c.what;
  }
}

// No window with an area: nothing can be counted, so nothing is read as filled (threshold 0).
TEST_F(Sampling, NoWindowWithAnAreaReadsNothing) {
  QuestionList list = {Question(0, 20, {{10, 10}}), Question(24, -20, {{50, 10}}),
                       Question(-5, 5, {{90, 10}})};
  marks_.setTo(255);
  EXPECT_EQ(FillThreshold(list), 0);
  SampleBubbles(marks_, list);
  for (const QuestionItem& q : list) {
    EXPECT_EQ(q.bubbles[0].darkCount, 0);
    EXPECT_EQ(q.markedMask, 0);
  }
  EXPECT_EQ(FillThreshold({}), 0);
}

TEST_F(Sampling, OnlyPixelsOfExactly255Count) {
  QuestionList list = {Question(4, 4, {{10, 10}})};
  marks_(cv::Rect(10, 10, 4, 4)).setTo(254);
  marks_.at<uchar>(11, 11) = 255;
  SampleBubbles(marks_, list);
  EXPECT_EQ(list[0].bubbles[0].darkCount, 1);
}

// Windows must end before the last column and row; partly outside windows are skipped whole.
TEST_F(Sampling, WindowsTouchingOrLeavingThePictureAreSkipped) {
  marks_.setTo(255);
  struct Case {
    int x, y, w, h;
    int expected;
  };
  const Case cases[] = {
      {295, 10, 4, 4, 16},  // x + w = 299, inside
      {296, 10, 4, 4, 0},   // x + w = 300 = width
      {10, 195, 4, 4, 16},  // y + h = 199, inside
      {10, 196, 4, 4, 0},   // y + h = 200 = height
      {-1, 10, 4, 4, 0},
      {10, -1, 4, 4, 0},
      {10, 10, 4, 0, 0},
      {10, 10, 4, -3, 0},
      {10, 10, 0, 4, 0},
      {10, 10, -5, 4, 0},
      // Template values that would overflow x + w or y + h in 32 bits.
      {INT_MAX - 2, 10, 4, 4, 0},
      {10, INT_MAX - 2, 4, 4, 0},
      {10, 10, INT_MAX, 4, 0},
      {10, 10, 4, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    QuestionList list = {Question(4, 4, {}), Question(c.w, c.h, {{c.x, c.y}})};
    list[1].bubbles[0].darkCount = 3;  // sampling adds to what was there
    SampleBubbles(marks_, list);
    EXPECT_EQ(list[1].bubbles[0].darkCount, 3 + c.expected)
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST_F(Sampling, HugeWindowsDoNotOverflowTheThreshold) {
  QuestionList list = {Question(INT_MAX, INT_MAX, {{0, 0}}), Question(4, 4, {{10, 10}})};
  EXPECT_EQ(FillThreshold(list), int64_t{INT_MAX} * INT_MAX / 2);
  marks_.setTo(255);
  SampleBubbles(marks_, list);
  EXPECT_EQ(list[1].markedMask, 0);
}

TEST_F(Sampling, FifthAndLaterBubblesGetTheirBits) {
  std::vector<cv::Point> corners;
  for (int k = 0; k < 6; ++k) corners.push_back({10 + 20 * k, 10});
  QuestionList list = {Question(4, 4, corners)};
  marks_(cv::Rect(90, 10, 4, 4)).setTo(255);  // bubble 4, "E"
  SampleBubbles(marks_, list);
  EXPECT_EQ(list[0].markedMask, 0b10000);
}

TEST(Scoring, MarksAgainstKey) {
  constexpr int A = 1, B = 2, C = 4, D = 8, E = 16;
  struct Case {
    int key, marked;
    float expected;
  };
  const Case cases[] = {
      {A, A, 2.0f},
      {A | B, A | B, 2.0f},
      {A | B, A, 1.0f},
      {A | B | C, B | C, 1.0f},
      {A | B, A | B | C, 0.0f},
      {A | B, C, 0.0f},
      {A, B, 0.0f},
      {A, A | B, 0.0f},
      {A | B, 0, 0.0f},
      {0, A, 0.0f},
      {0, 0, 0.0f},
      {A | B | C | D, A | B | C | D, 2.0f},
      {D, D | E, 0.0f},
      {A | D, D, 1.0f},
  };
  for (const Case& c : cases) {
    QuestionItem q = Question(4, 4, {}, c.key, 2.0f, 1.0f);
    q.markedMask = c.marked;
    EXPECT_EQ(ScoreQuestion(q), c.expected) << "key " << c.key << " marked " << c.marked;
  }
}

class Grading : public ::testing::Test {
 protected:
  cv::Mat marks_{200, 300, CV_8UC1, cv::Scalar(0)};
  cv::Mat gray_{200, 300, CV_8UC1, cv::Scalar(100)};
};

TEST_F(Grading, EmptyListScoresZeroAndDrawsNothing) {
  EXPECT_EQ(GradeSheet(marks_, gray_, {}), 0.0f);
  EXPECT_EQ(cv::countNonZero(gray_ != 100), 0);
}

// Three questions earning 1.0, 0.5 and 0.0 total 1.5; the caller's list is left alone.
TEST_F(Grading, TotalsTheQuestionsAndLeavesTheCallersList) {
  QuestionList list = {Question(10, 10, {{10, 10}, {30, 10}}, 0b01, 1.0f, 0.5f),
                       Question(10, 10, {{10, 50}, {30, 50}}, 0b11, 1.0f, 0.5f),
                       Question(10, 10, {{10, 90}, {30, 90}}, 0b01, 1.0f, 0.5f)};
  for (const cv::Point p : {cv::Point(10, 10), cv::Point(10, 50), cv::Point(30, 90)}) {
    marks_(cv::Rect(p, cv::Size(10, 10))).setTo(255);
  }
  const QuestionList before = list;
  EXPECT_EQ(GradeSheet(marks_, gray_, list), 1.5f);
  EXPECT_EQ(list[0].bubbles[0].darkCount, 0);
  EXPECT_EQ(list[0].markedMask, 0);

  QuestionList graded = before;
  EXPECT_EQ(GradeSheetInPlace(marks_, gray_, graded), 1.5f);
  EXPECT_EQ(graded[0].gainedScore, 1.0f);
  EXPECT_EQ(graded[1].gainedScore, 0.5f);
  EXPECT_EQ(graded[2].gainedScore, 0.0f);
  EXPECT_EQ(graded[2].markedMask, 0b10);
}

// Filled bubbles get a box from (x, y) to (x + w, y + h); key bubbles a stroke at y + h / 2.
TEST_F(Grading, BoxesMarksAndStrikesThroughKeys) {
  QuestionList list = {Question(10, 11, {{20, 20}, {60, 20}, {100, 20}}, 0b010, 1.0f, 0.0f)};
  marks_(cv::Rect(20, 20, 10, 11)).setTo(255);  // A filled, B is the key, C untouched
  GradeSheet(marks_, gray_, list);
  EXPECT_EQ(gray_.at<uchar>(20, 20), 255);  // box corners of A
  EXPECT_EQ(gray_.at<uchar>(31, 30), 255);
  EXPECT_EQ(gray_.at<uchar>(25, 25), 100);  // inside the box stays
  EXPECT_EQ(gray_.at<uchar>(25, 60), 255);  // B's stroke at 20 + 11 / 2
  EXPECT_EQ(gray_.at<uchar>(25, 70), 255);
  EXPECT_EQ(gray_.at<uchar>(20, 60), 100);                                 // B has no box
  EXPECT_EQ(cv::countNonZero(gray_(cv::Rect(95, 15, 25, 25)) != 100), 0);  // C: nothing
}

TEST_F(Grading, QuestionWithoutKeyGetsBoxesButNoStrokes) {
  QuestionList list = {Question(10, 10, {{20, 20}, {60, 20}})};
  marks_(cv::Rect(20, 20, 10, 10)).setTo(255);
  EXPECT_EQ(GradeSheet(marks_, gray_, list), 0.0f);
  EXPECT_EQ(gray_.at<uchar>(20, 20), 255);
  EXPECT_EQ(cv::countNonZero(gray_(cv::Rect(55, 15, 20, 20)) != 100), 0);
}

// A skipped window is never read as filled, but its key stroke is still drawn, clipped.
TEST_F(Grading, WindowsAtTheEdgeStillGetTheirStroke) {
  QuestionList list = {Question(10, 10, {{290, 50}}, 0b1, 1.0f, 0.0f)};
  marks_.setTo(255);
  EXPECT_EQ(GradeSheet(marks_, gray_, list), 0.0f);
  EXPECT_EQ(gray_.at<uchar>(55, 295), 255);
}

TEST_F(Grading, FarAwayOrOverflowingWindowsDrawNothingVisible) {
  QuestionList list = {
      Question(INT_MAX, INT_MAX, {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}}, 0b11, 1.0f, 0.0f),
      Question(10, 10, {{-100000, 50}, {50, 1000000}}, 0b11, 1.0f, 0.0f)};
  list[0].markedMask = 0b11;  // would be drawn as boxes if sampling kept it; it does not
  EXPECT_EQ(GradeSheet(marks_, gray_, list), 0.0f);
  EXPECT_EQ(cv::countNonZero(gray_ != 100), 0);
}

}  // namespace
}  // namespace quorvel
