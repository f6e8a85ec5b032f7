// The scores of an exam as a CSV file for a gradebook or a spreadsheet program.
#pragma once

#include <string>
#include <string_view>

#include "results/score_table.h"

namespace quorvel::results {

// One field as CSV wants it: in quotes, with quotes doubled, when it holds a comma, a quote or
// a line end; as it is otherwise.
std::string CsvField(std::string_view text);

// A field of text someone typed (a name, a corrected student number) that a spreadsheet program
// must not take for a formula: one that starts with '=', '+', '-', '@', a tab or a carriage
// return gets a leading "'", as OWASP advises for CSV files; then as CsvField.
std::string CsvTextField(std::string_view text);

// The file's text: a UTF-8 byte order mark (so that spreadsheet programs read Chinese names
// right), the header "number,name,score,q1,q1_points,q2,..." ("number,name,form,score,..." for an
// exam in several forms, HasForms; the questions are form A's) and one line per row of the table,
// lines ending in CR LF. Number and name as CsvTextField, letters per question as marked ("-" for
// none), points as FormatGradebookPoints (plain numbers, never negative).
std::string ScoresCsv(const ScoreTable& table);

// Writes ScoresCsv to path, whole or not at all.
bool WriteScoresCsv(const ScoreTable& table, const std::string& path, std::string* error);

}  // namespace quorvel::results
