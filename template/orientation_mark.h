// The orientation mark of a sheet template: a small solid mark printed inside the square near one
// corner, so that a sheet held the wrong way round can be told apart from a blank one. Its line
// has the wrapped-field form of a question line with one option and its own keyword, so the
// question reader passes over it.
//
// An orientation line, unwrapped: name, option count (always 1), window height, window width,
// 0, then the row and the column of the mark's window (each 2 more than its corner): 7 fields.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "template/line_error.h"

namespace quorvel {

// The keyword that marks the orientation line. A line that also holds the question keyword is a
// question line and is left to the question reader.
inline constexpr const char* kOrientationKeyword = "fangxiang";

// Where the mark's sampling window lies in the straightened picture.
struct OrientationMark {
  std::string name;
  int32_t x = 0;  // window corner, pixel column
  int32_t y = 0;  // pixel row
  int32_t boxWidth = 0;
  int32_t boxHeight = 0;
};

struct OrientationMarkRead {
  bool ok = false;
  std::optional<OrientationMark> mark;  // none when the template has no orientation line
  std::vector<LineError> errors;        // bad lines, and a second orientation line
};

// Reads the orientation line of a template file's bytes (scrambled as every template line).
// A line with a field count other than 7, an option count other than 1 or a window below 1 x 1
// is an error at its line, and so is a second orientation line.
OrientationMarkRead ReadOrientationMarkStream(std::istream& in);

// The same on the template file at path; line 0 when it cannot be opened.
OrientationMarkRead ReadOrientationMarkFile(const std::string& path);

// Plain text of the orientation line, fields wrapped in double quotes; empty when it would not
// read back (a name without the keyword or with the question keyword, a comma, a quote, CR, LF).
std::optional<std::string> FormatOrientationLine(const OrientationMark& mark);

}  // namespace quorvel
