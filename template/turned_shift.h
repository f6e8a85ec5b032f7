// How a sheet read the other way round is straightened: the reader's corners lie a little further
// inside the square at the camera's far edge than at its near one, and the windows of a template
// are placed for a sheet lying the right way. A sheet turned by 180 degrees puts its far edge
// where the near one was, so its straightened picture must move by the difference for the windows
// to sit on the boxes again. The line carrying it has the wrapped-field form of the other lines
// beside the questions and its own keyword, so the question reader passes over it.
//
// A turned-shift line, unwrapped: name, option count (always 1), then the row shift and the column
// shift in hundredths of a straightened pixel: 4 fields.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "template/line_error.h"

namespace quorvel {

// The keyword that marks the turned-shift line. A line that also holds the question keyword is a
// question line and is left to the question reader.
inline constexpr const char* kTurnedShiftKeyword = "daozhi";

// The largest shift a line may give, in hundredths of a pixel each way: a few pixels are what a
// camera's tilt makes; more would move the windows off their boxes.
inline constexpr int32_t kMaxTurnedShift = 1000;

// How far the straightened picture of a sheet graded turned moves, in hundredths of a pixel
// (positive: down and right). Zero when the template has no line.
struct TurnedShift {
  int32_t rows = 0;
  int32_t columns = 0;

  bool operator==(const TurnedShift&) const = default;
};

struct TurnedShiftRead {
  bool ok = false;
  std::optional<TurnedShift> shift;  // none when the template has no turned-shift line
  std::vector<LineError> errors;     // bad lines, and a second turned-shift line
};

// Reads the turned-shift line of a template file's bytes (scrambled as every template line).
// A line with a field count other than 4, an option count other than 1 or a shift beyond
// kMaxTurnedShift is an error at its line, and so is a second turned-shift line.
TurnedShiftRead ReadTurnedShiftStream(std::istream& in);

// The same on the template file at path; line 0 when it cannot be opened.
TurnedShiftRead ReadTurnedShiftFile(const std::string& path);

// Plain text of the turned-shift line, fields wrapped in double quotes, named by the keyword.
// Empty when a shift lies beyond kMaxTurnedShift.
std::optional<std::string> FormatTurnedShiftLine(const TurnedShift& shift);

}  // namespace quorvel
