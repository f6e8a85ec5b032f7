// Text rules of the answer grid: how an answer cell and a point cell read as a record's key and
// points, and what the drop-down editor leaves in a cell when it closes.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Entries of the answer column's drop-down, in the order shown; "none" empties the cell.
const QStringList& AnswerEntries();
inline constexpr char kNoneEntry[] = "none";
// Point texts, in the order shown by the grid's point columns and the left panel's lists.
const QStringList& ScoreEntries();

// The text a drop-down editor commits. chosen: the selected entry, empty when none is selected;
// initial: the cell's text when the editor opened; cancelled: the edit ended with Esc.
// Point texts (containing ".") replace the cell, "none" empties it, leaving without a choice keeps
// it, and a letter joins the letters already there ("A" then "C" gives "AC").
QString DropDownCommitText(const QString& chosen, const QString& initial, bool cancelled);

// The key of an answer cell: bit 0 for "A" up to bit 3 for "D", for each capital letter found
// anywhere in the text.
int AnswerKeyMask(const QString& answer);

// The points of a point cell: its leading number read the way atof does ("1.5" -> 1.5,
// "1.5 points" -> 1.5, "x" -> 0), but always with "." as the decimal point, whatever the locale.
float CellPoints(const QString& text);

}  // namespace quorvel
