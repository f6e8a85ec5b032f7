// Item analysis of one exam: how each question behaved and how the scores spread. Pure
// arithmetic on the sheets that count (no book, no files), in double precision.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel::results {

// The share of students in each of the upper and lower groups.
inline constexpr double kGroupShare = 0.27;
// A keyed question whose discrimination index or point-biserial correlation is below this
// separates stronger from weaker students badly: its key and wording deserve a look.
inline constexpr double kWeakBelow = 0.20;
// Counted sheets an exam needs before D, r and weak questions are shown (the window, the report
// and the workbook alike): with fewer, the upper and lower groups hold a handful of sheets each,
// one sheet more or less swings D and r by 0.2 or more, and a teacher would look at keys that are
// right.
inline constexpr int kMinSheetsForItemFigures = 20;

// One counted sheet.
struct Response {
  double total = 0.0;           // the sheet's score
  std::vector<int32_t> marked;  // per question, the options marked (bit 0 "A")
  std::vector<uint8_t> right;   // per question, 1 when the marks equal the key, else 0
};

struct ItemInput {
  std::vector<int32_t> optionCounts;  // per question
  std::vector<uint8_t> keyed;         // per question, 1 when it has a key
  std::vector<Response> responses;    // every counted sheet
};

struct QuestionStats {
  bool keyed = false;
  std::optional<double> shareRight;      // right / count; keyed questions with sheets only
  std::vector<double> shareOption;       // per option: marked it / count (several marks add up)
  double shareNone = 0.0;                // no mark / count
  std::optional<double> discrimination;  // right share of the upper minus the lower group
  std::optional<double> pointBiserial;   // correlation of right (1/0) with the score
  bool weak = false;                     // keyed, and either figure below kWeakBelow
};

struct ExamStats {
  int64_t count = 0;
  double mean = 0.0;
  double median = 0.0;
  double standardDeviation = 0.0;  // population: divided by count
  double highest = 0.0;
  double lowest = 0.0;
  std::optional<double> kr20;  // reliability over the keyed questions, right/wrong
  int64_t groupSize = 0;       // sheets in each of the upper and lower groups
};

struct ItemAnalysis {
  ExamStats exam;
  std::vector<QuestionStats> questions;
};

// Definitions (N counted sheets, X a sheet's score, σ the population standard deviation of X):
// - groups: the sheets ranked by score, highest first, ties in their given order; the upper
//   group is the first round(0.27 N) (at least 1), the lower group the last as many; none below
//   N = 2.
// - discrimination index D = share right in the upper group - share right in the lower group.
// - point-biserial r = (M1 - M0) / σ * sqrt(p (1 - p)), M1 and M0 the mean score of the sheets
//   right and not right, p the share right; none when p is 0 or 1 or σ is 0.
// - KR-20 = k / (k - 1) * (1 - Σ p (1 - p) / σR²) over the k keyed questions, σR² the population
//   variance of the number right; none when k < 2 or σR² is 0.
ItemAnalysis AnalyseItems(const ItemInput& input);

// The exam's figures with their names, in the order the exports and the report show them:
// sheets, mean, median, standard deviation, highest, lowest, KR-20 (none when undefined).
struct ExamFigure {
  const char* label;
  std::optional<double> value;
  int decimals = 2;  // 0 for the count
};
std::vector<ExamFigure> ExamFigures(const ExamStats& stats);

// Whether the exam has the `minimumSheets` counted sheets that D, r and weak marks need.
inline bool ItemFiguresShown(const ExamStats& stats, int minimumSheets) {
  return stats.count >= minimumSheets;
}

}  // namespace quorvel::results
