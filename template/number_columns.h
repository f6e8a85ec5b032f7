// The student-number block of a sheet template: one line per digit column, in the wrapped-field
// form of a question line but with its own keyword, so that the question reader passes over it
// and templates with and without a number block load in both readers.
//
// A number line, unwrapped: name, option count (always 10), window height, window width, digit
// position (1 = leftmost digit), then a row and a column for each of the digits 0 to 9 (each
// 2 more than the window's corner, as on question lines): 25 fields.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "template/line_error.h"
#include "template/question_list.h"

namespace quorvel {

// The keyword that marks a number line. A line that also holds the question keyword is a question
// line: the question reader takes it, so this reader leaves it alone.
inline constexpr const char* kNumberKeyword = "xuehao";

// Bubbles of a digit column: the digits 0 to 9, top to bottom on the printed sheet.
inline constexpr int32_t kDigitOptions = 10;

// One digit column of the student number.
struct NumberColumn {
  std::string name;
  int32_t boxHeight = 0;            // pixel rows of every bubble window of the column
  int32_t boxWidth = 0;             // pixel columns
  int32_t position = 0;             // 1 = leftmost digit of the number
  std::vector<BubbleSpot> bubbles;  // kDigitOptions entries, digit 0 first
};

// The columns of a template, leftmost digit first.
using NumberColumns = std::vector<NumberColumn>;

// Fills column from the unwrapped fields of one number line. Returns false with `why` (when
// given) saying what is wrong: a field count other than 25, an option count other than 10, a
// window height or width below 1, a digit position below 1. Numbers are read as on question lines
// (leniently; the bubble corners are the file's values minus 2, saturated to 32 bits).
bool ParseNumberColumnLine(NumberColumn& column, const std::vector<std::string>& fields,
                           std::string* why);

struct NumberColumnsRead {
  bool ok = false;
  NumberColumns columns;          // every good number line, sorted by digit position
  std::vector<LineError> errors;  // one per bad line, in file order; line 0: the whole file
};

// Reads the number lines of a template file's bytes (scrambled with the build's template key,
// lines split at LF, a CR before the LF dropped). Besides bad lines, it refuses a digit position
// given twice (at the second line) and positions that leave a gap (at the first line after the
// gap): the positions must be 1 to the number of columns. A template without number lines reads
// ok with no columns.
NumberColumnsRead ReadNumberColumnsStream(std::istream& in);

// The same on the template file at path; line 0 when it cannot be opened or read.
NumberColumnsRead ReadNumberColumnsFile(const std::string& path);

// Plain text of one number line, every field wrapped in double quotes, positions written as the
// file stores them. Empty when the column would not read back: a name without the number keyword
// or with the question keyword, a comma, a double quote, CR or LF, or a bubble count other than
// 10.
std::optional<std::string> FormatNumberColumnLine(const NumberColumn& column);

}  // namespace quorvel
