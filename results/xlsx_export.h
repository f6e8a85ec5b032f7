// The scores of an exam as an Excel workbook (written with libxlsxwriter): a scores sheet, an
// item-analysis sheet and the answer key.
#pragma once

#include <string>
#include <vector>

#include "results/item_analysis.h"
#include "results/score_table.h"

namespace quorvel::results {

// Names of the workbook's sheets, in their order.
inline constexpr const char* kScoresSheet = "Scores";
inline constexpr const char* kItemSheet = "Item analysis";
inline constexpr const char* kKeySheet = "Key";

// The words of the workbook, in the language of the teacher who reads it (the window passes its
// own); the defaults are English. Question labels (q1, q1_points) and letters stay as they are.
struct WorkbookTexts {
  std::string scoresSheet = kScoresSheet;
  std::string itemSheet = kItemSheet;
  std::string keySheet = kKeySheet;
  std::string number = "number";
  std::string name = "name";
  std::string form = "form";  // for an exam in several forms (HasForms)
  std::string score = "score";
  std::string exam = "Exam";
  std::vector<std::string> figureNames;  // per entry of ExamFigures; empty: their labels
  std::string question = "question";
  std::string key = "key";
  std::string right = "right";
  std::string none = "none";
  std::string discrimination = "discrimination";
  std::string pointBiserial = "point-biserial";
  std::string weak = "weak";
  std::string full = "full";
  std::string partial = "partial";
  std::string wrong = "wrong";
  std::string options = "options";
  std::string recorded = "recorded";
  // Below the item table when the exam has too few sheets for D, r and weak marks; empty: an
  // English sentence naming the counts.
  std::string tooFew;
};

struct WorkbookOptions {
  WorkbookTexts texts;
  // Counted sheets needed before D, r and "weak" are written; below, their cells hold "-".
  int minimumSheets = kMinSheetsForItemFigures;
};

// Writes the workbook to path, whole or not at all:
// - Scores: the columns of the CSV export (number and name as text, score and points as numbers).
// - Item analysis: the exam's figures (count, mean, median, standard deviation, highest, lowest,
//   KR-20), then per question the key, the share right, the share marking each option and none,
//   the discrimination index, the point-biserial correlation and "weak".
// - Key: per question the key letters, full, partial and wrong points and the option count.
bool WriteScoresXlsx(const ScoreTable& table, const ItemAnalysis& analysis, const std::string& path,
                     std::string* error, const WorkbookOptions& options = {});

}  // namespace quorvel::results
