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
#include "results/sheets.h"

namespace quorvel::results {

struct ScoreRow {
  int64_t sheetId = 0;
  int64_t keyId = 0;      // the key the sheet was graded with
  std::string number;     // as read or corrected; may be empty or hold '?'
  std::string name;       // from the roster as it is now, else as stored with the sheet
  std::string className;  // from the roster
  float score = 0.0f;
  int form = kNoForm;  // the form read on the sheet
  // Per question of form A: a sheet of another form has its answers moved onto the questions and
  // options of form A they are, through its key's map and option orders.
  std::vector<int32_t> marked;
  std::vector<float> points;
  std::vector<uint8_t> right;  // 1 when the marks equal the sheet's key
};

struct ScoreTable {
  Exam exam;
  ExamKey key;                    // the exam's latest key of form A (empty when it has none)
  std::vector<ExamKey> formKeys;  // the latest key of every form, form A first
  std::vector<ScoreRow> rows;     // known numbers in number order, then the others oldest first
  int64_t olderKeyRows = 0;       // rows graded with an earlier key than their form's latest
  float maxScore = 0.0f;          // the full points of the keyed questions of `key` added up
};

bool LoadScoreTable(Book& book, const Exam& exam, ScoreTable& table, std::string* error);

// Whether the exam was handed out in forms: a key of another form than A, or a sheet read with a
// form mark. The exports and the report show the form then.
bool HasForms(const ScoreTable& table);

// The text of a row's form: its letter, "" for a sheet read without a form mark.
std::string FormText(int form);

// The latest key of the form that grades sheets of `form`; nullptr when the exam has none.
const ExamKey* FormKeyOf(const ScoreTable& table, int form);

// One question of a row as its sheet had it, in its own form's order and options.
struct SheetQuestion {
  int32_t marked = 0;
  int32_t keyMask = 0;  // of the latest key of the row's form
  float points = 0.0f;
  bool right = false;
};

// The row's questions back on its own form (a row of form A, or without a form, as it is).
std::vector<SheetQuestion> OnOwnForm(const ScoreTable& table, const ScoreRow& row);

// The table's rows as the item analysis takes them, every form's answers on the questions of
// form A; questions and keys from table.key.
ItemInput ItemInputOf(const ScoreTable& table);

// The same for the rows of one form only (0 "A"; sheets without a form mark count as form A),
// still on the questions of form A.
ItemInput ItemInputOf(const ScoreTable& table, int form);

// Points as a gradebook shows them: two decimals at most, trailing zeros dropped but one
// ("2.0", "1.5", "0.25"); '.' as decimal point whatever the locale.
std::string FormatGradebookPoints(double points);

}  // namespace quorvel::results
