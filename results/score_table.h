// The scores of one exam as a gradebook takes them: one row per student (the record that counts)
// and one per sheet without a known number; what the exports, the report and the statistics
// share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/exams.h"
#include "results/item_analysis.h"

namespace quorvel::results {

struct ScoreRow {
  int64_t sheetId = 0;
  int64_t keyId = 0;      // the key the sheet was graded with
  std::string number;     // as read or corrected; may be empty or hold '?'
  std::string name;       // from the roster as it is now, else as stored with the sheet
  std::string className;  // from the roster
  float score = 0.0f;
  std::vector<int32_t> marked;  // per question
  std::vector<float> points;    // per question
  std::vector<uint8_t> right;   // per question: 1 when the marks equal the sheet's key
};

struct ScoreTable {
  Exam exam;
  ExamKey key;                 // the exam's latest key (empty when it has none)
  std::vector<ScoreRow> rows;  // known numbers in number order, then the others oldest first
  int64_t olderKeyRows = 0;    // rows graded with an earlier key than `key`
  float maxScore = 0.0f;       // the full points of the keyed questions of `key` added up
};

bool LoadScoreTable(Book& book, const Exam& exam, ScoreTable& table, std::string* error);

// The table's rows as the item analysis takes them; questions and keys from table.key.
ItemInput ItemInputOf(const ScoreTable& table);

// Points as a gradebook shows them: two decimals at most, trailing zeros dropped but one
// ("2.0", "1.5", "0.25"); '.' as decimal point whatever the locale.
std::string FormatGradebookPoints(double points);

}  // namespace quorvel::results
