// The scores of an exam as an Excel workbook (written with libxlsxwriter): a scores sheet, an
// item-analysis sheet and the answer key.
#pragma once

#include <string>

#include "results/item_analysis.h"
#include "results/score_table.h"

namespace quorvel::results {

// Names of the workbook's sheets, in their order.
inline constexpr const char* kScoresSheet = "Scores";
inline constexpr const char* kItemSheet = "Item analysis";
inline constexpr const char* kKeySheet = "Key";

// Writes the workbook to path, whole or not at all:
// - Scores: the columns of the CSV export (number and name as text, score and points as numbers).
// - Item analysis: the exam's figures (count, mean, median, standard deviation, highest, lowest,
//   KR-20), then per question the key, the share right, the share marking each option and none,
//   the discrimination index, the point-biserial correlation and "weak".
// - Key: per question the key letters, full, partial and wrong points and the option count.
bool WriteScoresXlsx(const ScoreTable& table, const ItemAnalysis& analysis, const std::string& path,
                     std::string* error);

}  // namespace quorvel::results
