// Item analysis checked against an example worked out by hand, first on the bare numbers, then
// through the book from graded sheets.
#include <gtest/gtest.h>

#include <cmath>

#include "results/item_analysis.h"
#include "results/score_table.h"
#include "tests/results/test_book.h"

namespace quorvel::results {
namespace {

using testing::BookTest;

constexpr double kTolerance = 1e-9;

// The worked example: six students, five questions of one point; keys A, B, C, D and none.
//
//        marks           right      score
//   S1   A  B  C  A   -   1 1 1 0    3
//   S2   A  B  C  A   -   1 1 1 0    3
//   S3   A  B  -  -   A   1 1 0 0    2
//   S4   A  D  C  B   -   1 0 1 0    2
//   S5   B  -  A  D   -   0 0 0 1    1
//   S6   -  A  D  AD  B   0 0 0 0    0
//
// N = 6, scores 3 3 2 2 1 0: sum 11, mean 11/6 = 1.833333; sorted 0 1 2 2 3 3, median 2;
// Σx² = 27, variance 27/6 - (11/6)² = 41/36, σ = √41 / 6 = 1.067187; highest 3, lowest 0.
//
// Groups: round(0.27 × 6) = round(1.62) = 2 sheets each: upper S1 S2 (3, 3; S3 has 2),
// lower S6 S5 (0, 1; S4 has 2).
//
// Share right p: Q1 4/6, Q2 3/6, Q3 3/6, Q4 1/6; Q5 has no key.
// Discrimination D = upper share - lower share:
//   Q1 2/2 - 0/2 = 1.0;  Q2 2/2 - 0/2 = 1.0;  Q3 2/2 - 0/2 = 1.0;  Q4 0/2 - 1/2 = -0.5.
// Point-biserial r = (M1 - M0) / σ × √(p q):
//   Q1: M1 = (3+3+2+2)/4 = 2.5, M0 = (1+0)/2 = 0.5, √(2/3 × 1/3) = √2/3:
//       r = 2 × (6/√41) × √2/3 = 4√2/√41 = 0.883452
//   Q2: M1 = (3+3+2)/3 = 8/3, M0 = (2+1+0)/3 = 1, √(1/4) = 1/2: r = (5/3)(6/√41)/2 = 5/√41
//       = 0.780869
//   Q3: right S1 S2 S4, the same scores as Q2: 0.780869
//   Q4: M1 = 1, M0 = (3+3+2+2+0)/5 = 2, √(1/6 × 5/6) = √5/6: r = -(6/√41)(√5/6) = -√5/√41
//       = -0.349215
// KR-20 over the k = 4 keyed questions: Σ p q = 2/9 + 1/4 + 1/4 + 5/36 = 31/36; the number
// right equals the score here, so σR² = 41/36; KR-20 = 4/3 × (1 - 31/41) = 40/123 = 0.325203.
// Option shares of Q4 (S6 marked two options): A 3/6 (S1 S2 S6), B 1/6 (S4), C 0, D 2/6
// (S5 S6), none 1/6 (S3).
// Weak (D or r below 0.20): Q4 only.
const std::vector<std::string> kKeyLetters = {"A", "B", "C", "D", "-"};
const std::vector<std::vector<std::string>> kMarks = {
    {"A", "B", "C", "A", "-"}, {"A", "B", "C", "A", "-"}, {"A", "B", "-", "-", "A"},
    {"A", "D", "C", "B", "-"}, {"B", "-", "A", "D", "-"}, {"-", "A", "D", "AD", "B"}};

void ExpectWorkedExample(const ItemAnalysis& a) {
  const double s41 = std::sqrt(41.0);
  EXPECT_EQ(a.exam.count, 6);
  EXPECT_NEAR(a.exam.mean, 11.0 / 6.0, kTolerance);
  EXPECT_NEAR(a.exam.median, 2.0, kTolerance);
  EXPECT_NEAR(a.exam.standardDeviation, s41 / 6.0, kTolerance);
  EXPECT_EQ(a.exam.highest, 3.0);
  EXPECT_EQ(a.exam.lowest, 0.0);
  EXPECT_EQ(a.exam.groupSize, 2);
  ASSERT_TRUE(a.exam.kr20);
  EXPECT_NEAR(*a.exam.kr20, 40.0 / 123.0, kTolerance);

  ASSERT_EQ(a.questions.size(), 5u);
  const double p[] = {4.0 / 6, 3.0 / 6, 3.0 / 6, 1.0 / 6};
  const double d[] = {1.0, 1.0, 1.0, -0.5};
  const double r[] = {4 * std::sqrt(2.0) / s41, 5 / s41, 5 / s41, -std::sqrt(5.0) / s41};
  for (int q = 0; q < 4; ++q) {
    const QuestionStats& s = a.questions[q];
    ASSERT_TRUE(s.keyed && s.shareRight && s.discrimination && s.pointBiserial) << q;
    EXPECT_NEAR(*s.shareRight, p[q], kTolerance) << q;
    EXPECT_NEAR(*s.discrimination, d[q], kTolerance) << q;
    EXPECT_NEAR(*s.pointBiserial, r[q], kTolerance) << q;
    EXPECT_EQ(s.weak, q == 3) << q;
  }
  const QuestionStats& q4 = a.questions[3];
  ASSERT_EQ(q4.shareOption.size(), 4u);
  EXPECT_NEAR(q4.shareOption[0], 3.0 / 6, kTolerance);
  EXPECT_NEAR(q4.shareOption[1], 1.0 / 6, kTolerance);
  EXPECT_NEAR(q4.shareOption[2], 0.0, kTolerance);
  EXPECT_NEAR(q4.shareOption[3], 2.0 / 6, kTolerance);
  EXPECT_NEAR(q4.shareNone, 1.0 / 6, kTolerance);
  const QuestionStats& q5 = a.questions[4];
  EXPECT_FALSE(q5.keyed);
  EXPECT_FALSE(q5.shareRight || q5.discrimination || q5.pointBiserial || q5.weak);
  EXPECT_NEAR(q5.shareNone, 4.0 / 6, kTolerance);
}

// The worked example's input; question 1 is worth `firstPoints`, the others one point.
ItemInput WorkedExampleInput(double firstPoints = 1.0) {
  ItemInput in;
  for (const std::string& k : kKeyLetters) {
    in.optionCounts.push_back(4);
    in.keyed.push_back(testing::Mask(k) != 0 ? 1 : 0);
  }
  for (const std::vector<std::string>& sheet : kMarks) {
    Response r;
    for (size_t q = 0; q < sheet.size(); ++q) {
      const int32_t key = testing::Mask(kKeyLetters[q]);
      r.marked.push_back(testing::Mask(sheet[q]));
      r.right.push_back(key != 0 && r.marked.back() == key ? 1 : 0);
      r.total += r.right.back() * (q == 0 ? firstPoints : 1.0);
    }
    in.responses.push_back(r);
  }
  return in;
}

TEST(ItemAnalysis, WorkedExampleByHand) {
  ExpectWorkedExample(AnalyseItems(WorkedExampleInput()));
}

TEST_F(BookTest, WorkedExampleFromGradedSheets) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam exam;
  ExamKey key;
  MakeExam(*book, testing::Key(kKeyLetters), exam, key);
  // Graded in an order other than the table's, and S1 graded twice: the first try must not count.
  Add(*book, testing::Graded(exam, key, "S1", {"-", "-", "-", "-", "-"}));
  for (int s = 5; s >= 0; --s) {
    Add(*book, testing::Graded(exam, key, "S" + std::to_string(s + 1), kMarks[s]));
  }
  ScoreTable table;
  std::string error;
  ASSERT_TRUE(LoadScoreTable(*book, exam, table, &error)) << error;
  EXPECT_EQ(table.maxScore, 4.0f);
  ExpectWorkedExample(AnalyseItems(ItemInputOf(table)));
}

// The worked example with question 1 worth 3 points: the scores change (5 5 4 4 1 0, variance
// 137/36) but the number right does not (3 3 2 2 1 0, variance 41/36), and KR-20 is worked out
// on the number right: still 40/123 (on the scores it would be 4/3 × (1 - 31/137) = 0.365).
TEST(ItemAnalysis, Kr20IsOnTheNumberRightNotOnTheScore) {
  const ItemAnalysis a = AnalyseItems(WorkedExampleInput(3.0));
  EXPECT_NEAR(a.exam.standardDeviation, std::sqrt(137.0) / 6.0, kTolerance);
  ASSERT_TRUE(a.exam.kr20);
  EXPECT_NEAR(*a.exam.kr20, 40.0 / 123.0, kTolerance);
}

// KR-20 needs two keyed questions: one keyed question among unkeyed ones gives none, however
// its answers spread.
TEST(ItemAnalysis, Kr20NeedsTwoKeyedQuestions) {
  ItemInput in{{4, 4, 4}, {1, 0, 0}, {}};
  for (int i = 0; i < 6; ++i) {
    const uint8_t right = i % 2 == 0 ? 1 : 0;
    in.responses.push_back({static_cast<double>(right), {right ? 1 : 2, 1, 2}, {right, 0, 0}});
  }
  const ItemAnalysis a = AnalyseItems(in);
  EXPECT_FALSE(a.exam.kr20);
  ASSERT_TRUE(a.questions[0].shareRight);
  EXPECT_NEAR(*a.questions[0].shareRight, 0.5, kTolerance);
}

// "Weak" is below 0.20, not at it: 18 sheets of scores 18 down to 1, groups of round(0.27 × 18)
// = 5; the question is right for 3 of the upper five, all eight in the middle and 2 of the lower
// five: D = (3 - 2) / 5 = 0.20 exactly, point-biserial 0.30, so it is not weak. One more wrong
// answer in the upper group (D = 0) makes it weak.
TEST(ItemAnalysis, WeakIsBelowTwentyHundredthsNotAtIt) {
  const std::vector<uint8_t> atEdge = {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
  for (const bool lower : {false, true}) {
    SCOPED_TRACE(lower ? "D = 0" : "D = 0.20");
    std::vector<uint8_t> right = atEdge;
    if (lower) right[0] = 0;
    ItemInput in{{4}, {1}, {}};
    for (size_t i = 0; i < right.size(); ++i) {
      in.responses.push_back(
          {static_cast<double>(right.size() - i), {right[i] ? 1 : 2}, {right[i]}});
    }
    const ItemAnalysis a = AnalyseItems(in);
    ASSERT_EQ(a.exam.groupSize, 5);
    const QuestionStats& s = a.questions[0];
    ASSERT_TRUE(s.discrimination && s.pointBiserial);
    EXPECT_DOUBLE_EQ(*s.discrimination, lower ? 0.0 : kWeakBelow);
    if (!lower) EXPECT_GT(*s.pointBiserial, kWeakBelow) << "D alone is at the edge";
    EXPECT_EQ(s.weak, lower);
  }
}

struct EdgeCase {
  const char* name;
  std::vector<double> totals;  // one keyed question; right when the total is above 0
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

class ItemAnalysisEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// Figures that would divide by zero are left out, never infinite or NaN.
TEST_P(ItemAnalysisEdgeTest, UndefinedFiguresAreLeftOut) {
  ItemInput in{{4, 4}, {1, 1}, {}};
  for (const double t : GetParam().totals) {
    in.responses.push_back({t, {t > 0 ? 1 : 0, 1}, {t > 0 ? uint8_t{1} : uint8_t{0}, 1}});
  }
  const ItemAnalysis a = AnalyseItems(in);
  for (const QuestionStats& s : a.questions) {
    for (const auto& v : {s.shareRight, s.discrimination, s.pointBiserial}) {
      if (v) {
        EXPECT_TRUE(std::isfinite(*v));
      }
    }
  }
  // The second question is right on every sheet: no correlation can be worked out.
  EXPECT_FALSE(a.questions[1].pointBiserial);
  if (a.exam.kr20) {
    EXPECT_TRUE(std::isfinite(*a.exam.kr20));
  }
  if (GetParam().totals.size() < 2) {
    EXPECT_FALSE(a.questions[0].discrimination);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemAnalysisEdgeTest,
                         ::testing::Values(EdgeCase{"NoSheets", {}}, EdgeCase{"OneSheet", {1.0}},
                                           EdgeCase{"AllEqual", {0.1, 0.1, 0.1}},
                                           EdgeCase{"AllZero", {0.0, 0.0}},
                                           EdgeCase{"Two", {0.0, 1.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::results
