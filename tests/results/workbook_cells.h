// The cells of a worksheet in an .xlsx file read back as text, shared strings resolved, so that a
// test can look up what a spreadsheet program shows in each cell.
#pragma once

#include <map>
#include <string>

namespace quorvel::results::testing {

// Cell reference ("C12") -> its text: the shared string, or the number as written. Entries are
// those of ReadZip; sheet is e.g. "xl/worksheets/sheet2.xml". Empty when the sheet is missing.
std::map<std::string, std::string> WorksheetCells(const std::map<std::string, std::string>& zip,
                                                  const std::string& sheet);

// The reference of the first cell (row by row) whose text is `text`; empty when none.
std::string CellWith(const std::map<std::string, std::string>& cells, const std::string& text);

// The reference `rows` rows below `ref` in the same column ("C12", 2 -> "C14").
std::string Below(const std::string& ref, int rows);

}  // namespace quorvel::results::testing
