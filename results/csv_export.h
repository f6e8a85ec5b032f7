// The scores of an exam as a CSV file for a gradebook or a spreadsheet program.
#pragma once

#include <string>
#include <string_view>

#include "results/score_table.h"

namespace quorvel::results {

// One field as CSV wants it: in quotes, with quotes doubled, when it holds a comma, a quote or
// a line end; as it is otherwise.
std::string CsvField(std::string_view text);

// The file's text: a UTF-8 byte order mark (so that spreadsheet programs read Chinese names
// right), the header "number,name,score,q1,q1_points,q2,..." and one line per row of the table,
// lines ending in CR LF. Letters per question as marked ("-" for none), points as
// FormatGradebookPoints.
std::string ScoresCsv(const ScoreTable& table);

// Writes ScoresCsv to path, whole or not at all.
bool WriteScoresCsv(const ScoreTable& table, const std::string& path, std::string* error);

}  // namespace quorvel::results
