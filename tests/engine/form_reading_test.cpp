// The form read from a form block drawn into a straightened mark picture: one mark gives its form,
// none or two send the sheet to a look, and so does a bubble in the band of doubt.
#include "engine/form_reading.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "engine/reading_confidence.h"

namespace quorvel {
namespace {

// Four form bubbles of 12 x 8 windows in one row: form f at (400 + 24 f, 50). The threshold of
// answer windows of the same size is 48.
constexpr int kWindowW = 12;
constexpr int kWindowH = 8;
constexpr int kFull = kWindowW * kWindowH;
constexpr int kThreshold = kFull / 2;
// Band [500, 1100] permille of 48: 24 to 52 dark pixels are in doubt.
constexpr ConfidenceBand kBand{500, 1100};

FormBlock Block(int forms) {
  FormBlock block{"version juanxing", kWindowH, kWindowW, {}};
  for (int f = 0; f < forms; ++f) block.bubbles.push_back({400 + 24 * f, 50, 0});
  return block;
}

// Marks the first n pixels (row after row) of the window of form f.
void Mark(cv::Mat& marks, int f, int n = kFull) {
  for (int i = 0; i < n; ++i) marks.at<uchar>(50 + i / kWindowW, 400 + 24 * f + i % kWindowW) = 255;
}

struct Pencil {
  int form;
  int pixels;
};

TEST(FormReading, ReadsTheDrawnBlock) {
  const struct {
    const char* what;
    int forms;
    std::vector<Pencil> marks;
    FormMark mark;
    int form;
    bool uncertain;
    int32_t filledMask;
    bool needsLook;
  } cases[] = {
      {"form A", 2, {{0, kFull}}, FormMark::kForm, 0, false, 0b1, false},
      {"form B of two", 2, {{1, kFull}}, FormMark::kForm, 1, false, 0b10, false},
      {"form D of four", 4, {{3, kFull}}, FormMark::kForm, 3, false, 0b1000, false},
      {"no mark", 3, {}, FormMark::kBlank, -1, false, 0, true},
      {"two marks", 3, {{0, kFull}, {2, kFull}}, FormMark::kSeveral, -1, true, 0b101, true},
      {"a light mark in the band", 2, {{1, kThreshold + 1}}, FormMark::kForm, 1, true, 0b10, true},
      {"a smudge in the band beside a mark",
       2,
       {{0, kFull}, {1, 24}},
       FormMark::kForm,
       0,
       true,
       0b1,
       true},
      {"a smudge below the band", 2, {{0, kFull}, {1, 23}}, FormMark::kForm, 0, false, 0b1, false},
      {"a smudge in the band alone", 2, {{1, 30}}, FormMark::kBlank, -1, true, 0, true},
      // As for answer bubbles, a count equal to the threshold is not filled.
      {"a bubble at the threshold",
       2,
       {{0, kFull}, {1, kThreshold}},
       FormMark::kForm,
       0,
       true,
       0b1,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(0));
    for (const Pencil& p : c.marks) Mark(marks, p.form, p.pixels);
    FormReading read;
    read.form = 7;  // whatever the last sheet left
    ASSERT_EQ(ReadSheetForm(marks, Block(c.forms), kThreshold, kBand, read), 1);
    EXPECT_EQ(read.mark, c.mark);
    EXPECT_EQ(read.form, c.form);
    EXPECT_EQ(read.uncertain, c.uncertain);
    EXPECT_EQ(read.filledMask, c.filledMask);
    EXPECT_EQ(FormNeedsLook(read), c.needsLook);
  }
}

TEST(FormReading, APictureThatIsNotGrayReadsBlank) {
  FormReading read{FormMark::kForm, 1, false, 0b10};
  EXPECT_EQ(ReadSheetForm(cv::Mat(480, 640, CV_8UC3), Block(2), kThreshold, kBand, read), 0);
  EXPECT_EQ(read.mark, FormMark::kBlank);
  EXPECT_EQ(read.form, -1);
  EXPECT_TRUE(FormNeedsLook(read));
}

TEST(FormReading, WindowsOffThePictureCountNothing) {
  FormBlock block = Block(2);
  block.bubbles[1] = {640 - kWindowW, 50, 0};  // ends on the last column
  cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(255));
  FormReading read;
  ASSERT_EQ(ReadSheetForm(marks, block, kThreshold, kBand, read), 1);
  EXPECT_EQ(read.mark, FormMark::kForm);
  EXPECT_EQ(read.form, 0);
}

TEST(FormReading, TheThresholdIsTheAnswerBubblesOne) {
  QuestionList questions(1);
  questions[0].boxWidth = 20;
  questions[0].boxHeight = 10;
  EXPECT_EQ(FormFillThreshold(questions, Block(2)), 100);
  // Without question windows the form windows set it.
  EXPECT_EQ(FormFillThreshold({}, Block(2)), kThreshold);
}

TEST(FormReading, FilledFormBubblesAreBoxedOnThePicture) {
  cv::Mat marks(480, 640, CV_8UC1, cv::Scalar(0));
  Mark(marks, 1);
  Mark(marks, 2);
  FormReading read;
  ReadSheetForm(marks, Block(3), kThreshold, kBand, read);
  cv::Mat gray(480, 640, CV_8UC1, cv::Scalar(100));
  DrawFormMarks(gray, Block(3), read);
  auto boxed = [&](int f) { return gray.at<uchar>(50, 400 + 24 * f + 5) == 255; };
  EXPECT_FALSE(boxed(0));
  EXPECT_TRUE(boxed(1));
  EXPECT_TRUE(boxed(2));
}

}  // namespace
}  // namespace quorvel
