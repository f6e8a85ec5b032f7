// Reading confidence: dark shares next to the decisions, and which questions lie too near the
// fill threshold; the band's edges on marks drawn into a straightened sheet and graded.
#include "engine/reading_confidence.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/bubble_grading.h"

namespace quorvel {
namespace {

QuestionItem Question(int boxWidth, int boxHeight, std::vector<cv::Point> corners) {
  QuestionItem q;
  q.optionCount = static_cast<int>(corners.size());
  q.boxWidth = boxWidth;
  q.boxHeight = boxHeight;
  for (const cv::Point& c : corners) q.bubbles.push_back({c.x, c.y, 0});
  return q;
}

// Marks the first n pixels (row after row) of the window at (x, y) of w columns.
void Darken(cv::Mat& marks, int x, int y, int w, int n) {
  for (int i = 0; i < n; ++i) marks.at<uchar>(y + i / w, x + i % w) = 255;
}

// Grades the drawn marks as a located pass does and reads the confidence.
SheetReading Read(const cv::Mat& marks, QuestionList list, const ConfidenceBand& band) {
  FrameOutcome outcome;
  outcome.located = true;
  outcome.score = 2.5f;
  outcome.scoreText = "2.5";
  SampleBubbles(marks, list);
  return ReadConfidence(list, outcome, band);
}

// 20 x 10 windows: fill threshold 100 dark pixels; the band [600, 1400] permille is 60..140.
constexpr ConfidenceBand kBand{600, 1400};

struct EdgeCase {
  const char* name;
  int darkPixels;
  bool uncertain;
  bool filled;
};

class BandEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(BandEdges, BubbleAgainstBand) {
  const EdgeCase& c = GetParam();
  cv::Mat marks(100, 100, CV_8UC1, cv::Scalar(0));
  Darken(marks, 10, 10, 20, c.darkPixels);
  const SheetReading r = Read(marks, {Question(20, 10, {{10, 10}, {40, 10}})}, kBand);
  ASSERT_EQ(r.questions.size(), 1u);
  EXPECT_EQ(r.questions[0].uncertain, c.uncertain);
  EXPECT_EQ(r.Uncertain(), c.uncertain);
  EXPECT_EQ(r.questions[0].markedMask, c.filled ? 1 : 0);
  EXPECT_DOUBLE_EQ(r.questions[0].darkShares[0], c.darkPixels / 200.0);
  EXPECT_DOUBLE_EQ(r.questions[0].darkShares[1], 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    ReadingConfidence, BandEdges,
    ::testing::Values(
        EdgeCase{"Empty", 0, false, false}, EdgeCase{"JustBelowLower", 59, false, false},
        EdgeCase{"AtLower", 60, true, false}, EdgeCase{"JustInsideLower", 61, true, false},
        EdgeCase{"AtThreshold", 100, true, false}, EdgeCase{"JustOverThreshold", 101, true, true},
        EdgeCase{"JustInsideUpper", 139, true, true}, EdgeCase{"AtUpper", 140, true, true},
        EdgeCase{"JustAboveUpper", 141, false, true}, EdgeCase{"Full", 200, false, true}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// The band the program reads with, [0.5, 1.1] of the threshold: on 20 x 10 windows (threshold
// 100) 50 to 110 dark pixels are in doubt. Above the threshold it reaches further than below it
// is read as filled, so a faint mark just over the threshold is never trusted as a sure answer.
class DefaultBandEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(DefaultBandEdges, BubbleAgainstTheBandInUse) {
  const EdgeCase& c = GetParam();
  cv::Mat marks(100, 100, CV_8UC1, cv::Scalar(0));
  Darken(marks, 10, 10, 20, c.darkPixels);
  QuestionList list = {Question(20, 10, {{10, 10}, {40, 10}})};
  SampleBubbles(marks, list);
  FrameOutcome outcome;
  outcome.located = true;
  const SheetReading r = ReadConfidence(list, outcome);  // the default band
  EXPECT_EQ(r.questions[0].uncertain, c.uncertain);
  EXPECT_EQ(r.Uncertain(), c.uncertain);
  EXPECT_EQ(r.questions[0].markedMask, c.filled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ReadingConfidence, DefaultBandEdges,
                         ::testing::Values(EdgeCase{"JustBelowLower", 49, false, false},
                                           EdgeCase{"AtLower", 50, true, false},
                                           EdgeCase{"AtThreshold", 100, true, false},
                                           EdgeCase{"JustOverThreshold", 101, true, true},
                                           EdgeCase{"Between1_0And1_1", 105, true, true},
                                           EdgeCase{"AtUpper", 110, true, true},
                                           EdgeCase{"JustAboveUpper", 111, false, true}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                           return std::string(info.param.name);
                         });

// A covered sheet is in doubt as a whole, though every bubble it shows reads clearly: the
// bubbles under the cover read as empty. Each source of doubt alone makes the sheet uncertain.
TEST(ReadingConfidence, ACoveredSheetIsUncertainWithEveryBubbleClear) {
  cv::Mat marks(100, 100, CV_8UC1, cv::Scalar(0));
  Darken(marks, 10, 10, 20, 200);
  FrameOutcome outcome;
  outcome.located = true;
  struct Doubt {
    const char* name;
    bool covered;
    bool questionInDoubt;
    bool digitInDoubt;
    bool uncertain;
  };
  const Doubt doubts[] = {{"nothing", false, false, false, false},
                          {"covered", true, false, false, true},
                          {"a question", false, true, false, true},
                          {"a digit", false, false, true, true},
                          {"covered with a doubtful digit", true, false, true, true}};
  for (const Doubt& d : doubts) {
    SCOPED_TRACE(d.name);
    QuestionList graded = {Question(20, 10, {{10, 10}, {40, 10}})};
    SampleBubbles(marks, graded);
    SheetReading r = ReadConfidence(graded, outcome, kBand);
    ASSERT_FALSE(r.Uncertain());
    r.covered = d.covered;
    r.questions[0].uncertain = d.questionInDoubt;
    r.number = "7";
    r.digitsUncertain = {d.digitInDoubt};
    EXPECT_EQ(r.Uncertain(), d.uncertain);
    // Being covered names no question and no digit: the doubt is the whole sheet's.
    EXPECT_EQ(r.UncertainQuestions().empty(), !d.questionInDoubt);
    EXPECT_EQ(r.UncertainDigits().empty(), !d.digitInDoubt);
  }
}

// The form counts only when the template has a form block: then a form that is not plainly one
// bubble holds the whole sheet in doubt, and two passes with other forms are other sheets.
TEST(ReadingConfidence, TheFormOfAFormBlockIsPartOfTheReading) {
  const FormReading formA{FormMark::kForm, 0, false, 0b01};
  const FormReading formB{FormMark::kForm, 1, false, 0b10};
  const FormReading lightA{FormMark::kForm, 0, true, 0b01};
  const FormReading none{};
  const FormReading both{FormMark::kSeveral, -1, true, 0b11};
  const struct {
    const char* name;
    bool hasForm;
    FormReading form;
    bool uncertain;
  } cases[] = {
      {"no block", false, none, false},      {"form A", true, formA, false},
      {"form A, light", true, lightA, true}, {"no form", true, none, true},
      {"two forms", true, both, true},
  };
  FrameOutcome outcome;
  outcome.located = true;
  const QuestionList graded = {Question(20, 10, {{10, 10}, {40, 10}})};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SheetReading r = ReadConfidence(graded, outcome, kBand);
    r.hasForm = c.hasForm;
    r.form = c.form;
    EXPECT_EQ(r.Uncertain(), c.uncertain);
    EXPECT_TRUE(r.UncertainQuestions().empty());
  }
  SheetReading a = ReadConfidence(graded, outcome, kBand);
  a.hasForm = true;
  a.form = formA;
  SheetReading b = a;
  EXPECT_TRUE(a.SameMarks(b));
  b.form = lightA;  // the same bubble, read with less ink
  EXPECT_TRUE(a.SameMarks(b));
  b.form = formB;
  EXPECT_FALSE(a.SameMarks(b));
  b.form = both;
  EXPECT_FALSE(a.SameMarks(b));
}

// Edges whose product with the threshold is not exact in binary fractions (0.55 * 200 is
// 110.00000000000001 in doubles) still count as inside.
TEST(ReadingConfidence, InexactFractionEdgesAreInside) {
  EXPECT_TRUE(InConfidenceBand(110, 200, {550, 1100}));
  EXPECT_TRUE(InConfidenceBand(220, 200, {550, 1100}));
  EXPECT_FALSE(InConfidenceBand(109, 200, {550, 1100}));
  EXPECT_FALSE(InConfidenceBand(221, 200, {550, 1100}));
}

// The band follows the decision (the first question's threshold), not each window's own share:
// 120 dark pixels in a 40 x 40 window are a share of 0.075 but lie just over the threshold.
TEST(ReadingConfidence, BandFollowsTheFirstQuestionsThreshold) {
  cv::Mat marks(100, 150, CV_8UC1, cv::Scalar(0));
  Darken(marks, 60, 10, 40, 120);
  const SheetReading r =
      Read(marks, {Question(20, 10, {{10, 10}}), Question(40, 40, {{60, 10}, {105, 10}})}, kBand);
  EXPECT_FALSE(r.questions[0].uncertain);
  EXPECT_TRUE(r.questions[1].uncertain);
  EXPECT_EQ(r.questions[1].markedMask, 0b01);
  EXPECT_DOUBLE_EQ(r.questions[1].darkShares[0], 120.0 / 1600.0);
  EXPECT_EQ(r.UncertainQuestions(), std::vector<int>{1});
}

// One uncertain bubble makes its question, and so the sheet, uncertain; the others stay sure.
TEST(ReadingConfidence, SheetIsUncertainWhenAnyQuestionIs) {
  cv::Mat marks(100, 200, CV_8UC1, cv::Scalar(0));
  const QuestionList list = {Question(20, 10, {{10, 10}, {40, 10}}),
                             Question(20, 10, {{10, 40}, {40, 40}}),
                             Question(20, 10, {{10, 70}, {40, 70}})};
  Darken(marks, 10, 10, 20, 190);
  Darken(marks, 40, 40, 20, 180);
  Darken(marks, 10, 70, 20, 185);
  Darken(marks, 40, 70, 20, 90);  // near the threshold, read as empty
  const SheetReading r = Read(marks, list, kBand);
  EXPECT_EQ(r.UncertainQuestions(), std::vector<int>{2});
  EXPECT_TRUE(r.Uncertain());
  EXPECT_EQ(r.questions[2].markedMask, 0b01);
  EXPECT_FLOAT_EQ(r.score, 2.5f);
  EXPECT_EQ(r.scoreText, "2.5");
}

// Windows without area: a share of 0 (no division by zero), and a list whose windows all lack
// area has no threshold to judge against, so every bubble is uncertain.
TEST(ReadingConfidence, WindowsWithoutArea) {
  cv::Mat marks(100, 100, CV_8UC1, cv::Scalar(0));
  const SheetReading flat =
      Read(marks, {Question(0, 10, {{10, 10}}), Question(-5, 10, {{40, 10}})}, kBand);
  ASSERT_EQ(flat.questions.size(), 2u);
  EXPECT_EQ(flat.questions[0].darkShares[0], 0.0);
  EXPECT_EQ(flat.questions[1].darkShares[0], 0.0);
  EXPECT_TRUE(flat.questions[0].uncertain);
  EXPECT_TRUE(flat.questions[1].uncertain);

  // A first window without area gives way to the next one's threshold (20 x 10: 100).
  Darken(marks, 40, 40, 20, 30);
  const SheetReading next =
      Read(marks, {Question(0, 0, {{10, 10}}), Question(20, 10, {{40, 40}})}, kBand);
  EXPECT_FALSE(next.questions[0].uncertain);
  EXPECT_FALSE(next.questions[1].uncertain);
}

// Thresholds so large that the band's product leaves int64 still compare soundly.
TEST(ReadingConfidence, HugeThresholdDoesNotOverflow) {
  const int64_t huge = LLONG_MAX / 2;
  EXPECT_FALSE(InConfidenceBand(INT_MAX, huge, {600, 1400}));
  EXPECT_TRUE(InConfidenceBand(INT_MAX, huge, {0, 1400}));
  EXPECT_FALSE(InConfidenceBand(-1, 100, {-50, 1400}));  // a negative edge counts as 0
  EXPECT_TRUE(InConfidenceBand(0, 100, {-50, 1400}));
}

// Student-number digits count toward the sheet's doubt; SameMarks compares marks and number,
// not shares or doubt.
TEST(ReadingConfidence, DigitsAndSameMarks) {
  SheetReading a;
  a.questions.resize(2);
  a.questions[0].markedMask = 1;
  a.questions[0].darkShares = {0.9};
  a.number = "042";
  a.digitsUncertain = {false, true, false};
  EXPECT_TRUE(a.Uncertain());
  EXPECT_EQ(a.UncertainDigits(), std::vector<int>{1});
  EXPECT_TRUE(a.UncertainQuestions().empty());

  SheetReading b = a;
  b.questions[0].darkShares = {0.7};
  b.questions[1].uncertain = true;
  b.digitsUncertain = {false, false, false};
  EXPECT_TRUE(a.SameMarks(b));
  b.number = "043";
  EXPECT_FALSE(a.SameMarks(b));
  b.number = a.number;
  b.questions[1].markedMask = 4;
  EXPECT_FALSE(a.SameMarks(b));
  b.questions.pop_back();
  EXPECT_FALSE(a.SameMarks(b));
}

}  // namespace
}  // namespace quorvel
