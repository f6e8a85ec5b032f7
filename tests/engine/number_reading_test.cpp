// The student number read from digit columns drawn into a straightened mark picture: one mark,
// none, two, trailing and inner blanks, and bubbles in the band of doubt around the threshold.
#include "engine/number_reading.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace quorvel {
namespace {

// Four digit columns of 10 x 6 windows, 20 pixels apart; digit d of column c at
// (100 + 20 c, 60 + 12 d). With answer windows of the same size the fill threshold is 30.
constexpr int kWindowW = 10;
constexpr int kWindowH = 6;
constexpr int kThreshold = kWindowW * kWindowH / 2;

NumberColumns Columns(int count) {
  NumberColumns columns;
  for (int c = 0; c < count; ++c) {
    NumberColumn col;
    col.name = "xuehao";
    col.boxWidth = kWindowW;
    col.boxHeight = kWindowH;
    col.position = c + 1;
    for (int d = 0; d < kDigitOptions; ++d) col.bubbles.push_back({100 + 20 * c, 60 + 12 * d, 0});
    columns.push_back(col);
  }
  return columns;
}

// Marks the first n pixels (row after row) of the window of digit d in column c.
void Mark(cv::Mat& marks, int c, int d, int n = kWindowW * kWindowH) {
  for (int i = 0; i < n; ++i)
    marks.at<uchar>(60 + 12 * d + i / kWindowW, 100 + 20 * c + i % kWindowW) = 255;
}

struct Pencil {
  int column;
  int digit;
  int pixels;
};

struct Case {
  const char* name;
  std::vector<Pencil> marks;
  NumberStatus status;
  const char* number;
  std::vector<bool> uncertain;  // per character of the number
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Band [500, 1100] permille of the threshold 30: 15 to 33 dark pixels are in doubt.
constexpr ConfidenceBand kBand{500, 1100};
constexpr int kFull = kWindowW * kWindowH;

const Case kCases[] = {
    {"one mark in every column",
     {{0, 4, kFull}, {1, 0, kFull}, {2, 7, kFull}, {3, 9, kFull}},
     NumberStatus::kRead,
     "4079",
     {false, false, false, false}},
    {"no mark at all", {}, NumberStatus::kBlank, "", {}},
    {"two marks in the second column",
     {{0, 4, kFull}, {1, 0, kFull}, {1, 5, kFull}, {2, 7, kFull}, {3, 9, kFull}},
     NumberStatus::kInvalid,
     "4?79",
     {false, true, false, false}},
    // A number shorter than the block leaves its last columns blank.
    {"trailing blank columns",
     {{0, 4, kFull}, {1, 0, kFull}},
     NumberStatus::kRead,
     "40",
     {false, false}},
    {"an inner blank column",
     {{0, 4, kFull}, {2, 7, kFull}, {3, 9, kFull}},
     NumberStatus::kInvalid,
     "4?79",
     {false, true, false, false}},
    {"a leading blank column", {{1, 3, kFull}}, NumberStatus::kInvalid, "?3", {true, false}},
    // The fill decision is the answer bubbles': more than the threshold, not equal to it.
    {"a bubble at the threshold is empty",
     {{0, 4, kFull}, {1, 2, kThreshold}},
     NumberStatus::kRead,
     "4",
     {false}},
    {"a bubble one pixel above is filled, in doubt",
     {{0, 4, kFull}, {1, 2, kThreshold + 1}},
     NumberStatus::kRead,
     "42",
     {false, true}},
    // A light smudge in the band next to a clear mark reads the mark but doubts the digit.
    {"a smudge in the band beside a mark",
     {{0, 4, kFull}, {0, 5, 15}},
     NumberStatus::kRead,
     "4",
     {true}},
    {"a smudge below the band", {{0, 4, kFull}, {0, 5, 14}}, NumberStatus::kRead, "4", {false}},
    {"a mark above the band", {{0, 4, 34}}, NumberStatus::kRead, "4", {false}},
};

class NumberCases : public ::testing::TestWithParam<Case> {};

TEST_P(NumberCases, ReadsTheDrawnColumns) {
  const Case& c = GetParam();
  cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(0));
  for (const Pencil& p : c.marks) Mark(marks, p.column, p.digit, p.pixels);
  NumberReading read;
  ASSERT_EQ(ReadStudentNumber(marks, Columns(4), kThreshold, kBand, read), 1);
  EXPECT_EQ(read.status, c.status);
  EXPECT_EQ(read.number, c.number);
  EXPECT_EQ(read.digitsUncertain, c.uncertain);
  bool anyUncertain = false;
  for (bool u : c.uncertain) anyUncertain = anyUncertain || u;
  EXPECT_EQ(read.Uncertain(), anyUncertain);
  ASSERT_EQ(read.columns.size(), 4u);
  // Each character comes from the column at its place, whose own flag tells the same doubt.
  for (size_t i = 0; i < c.uncertain.size(); ++i) {
    EXPECT_EQ(read.columns[i].uncertain, c.uncertain[i]) << "column " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NumberCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) {
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return n;
                         });

TEST(NumberReading, ReadingAgainReusesTheResultAndForgetsTheLastSheet) {
  cv::Mat first(480, 640, CV_8UC1, cv::Scalar(0));
  for (int c = 0; c < 4; ++c) Mark(first, c, c + 1);
  NumberReading read;
  ASSERT_EQ(ReadStudentNumber(first, Columns(4), kThreshold, kBand, read), 1);
  EXPECT_EQ(read.number, "1234");
  cv::Mat second(480, 640, CV_8UC1, cv::Scalar(0));
  Mark(second, 0, 8);
  Mark(second, 0, 9);
  ASSERT_EQ(ReadStudentNumber(second, Columns(4), kThreshold, kBand, read), 1);
  EXPECT_EQ(read.number, "?");
  EXPECT_EQ(read.status, NumberStatus::kInvalid);
  EXPECT_EQ(read.columns[0].mark, DigitMark::kSeveral);
  EXPECT_EQ(read.columns[0].filledMask, (1 << 8) | (1 << 9));
  EXPECT_EQ(read.columns[1].mark, DigitMark::kBlank);
  EXPECT_EQ(read.columns[1].darkCounts[2], 0);

  // A picture that is not 8-bit gray reads as blank.
  EXPECT_EQ(ReadStudentNumber(cv::Mat(480, 640, CV_8UC3), Columns(4), kThreshold, kBand, read), 0);
  EXPECT_EQ(read.status, NumberStatus::kBlank);
  EXPECT_EQ(read.number, "");
}

TEST(NumberReading, WindowsOnTheLastColumnOrRowAreNotCounted) {
  // As answer windows: one reaching the picture's last column or row is skipped.
  NumberColumns columns = Columns(1);
  columns[0].bubbles[3] = {640 - kWindowW, 100, 0};  // ends on the last column
  columns[0].bubbles[4] = {639 - kWindowW, 200, 0};  // a column to spare
  cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(255));
  NumberReading read;
  ASSERT_EQ(ReadStudentNumber(marks, columns, kThreshold, kBand, read), 1);
  EXPECT_EQ(read.columns[0].darkCounts[3], 0);
  EXPECT_EQ(read.columns[0].darkCounts[4], kFull);
}

TEST(NumberReading, TheThresholdIsTheAnswerBubblesOne) {
  QuestionList questions(1);
  questions[0].boxWidth = 20;
  questions[0].boxHeight = 10;
  EXPECT_EQ(NumberFillThreshold(questions, Columns(2)), 100);
  // Without questions the digit windows set it.
  EXPECT_EQ(NumberFillThreshold({}, Columns(2)), kThreshold);
  EXPECT_EQ(NumberFillThreshold({}, {}), 0);
}

TEST(NumberReading, FilledDigitBubblesAreBoxedOnThePicture) {
  cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(0));
  Mark(marks, 0, 2);
  Mark(marks, 1, 5);
  Mark(marks, 1, 6);
  NumberReading read;
  ReadStudentNumber(marks, Columns(2), kThreshold, kBand, read);
  cv::Mat gray(480, 640, CV_8UC1, cv::Scalar(100));
  DrawNumberMarks(gray, Columns(2), read);
  auto boxed = [&](int c, int d) { return gray.at<uchar>(60 + 12 * d, 100 + 20 * c + 5) == 255; };
  EXPECT_TRUE(boxed(0, 2));
  EXPECT_TRUE(boxed(1, 5));
  EXPECT_TRUE(boxed(1, 6));
  EXPECT_FALSE(boxed(0, 3));
  EXPECT_FALSE(boxed(1, 2));
}

}  // namespace
}  // namespace quorvel
