// Where a text we read went wrong: the line, the byte in it when that is known, and what is wrong
// there. Template files, the plain text that is scrambled into one, and answer-key files report
// their errors this way; FormatLineError turns one into the text the tools print.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

struct LineError {
  int64_t line = 0;     // 1-based; 0 when the error is the whole file's (it cannot be opened)
  int64_t column = 0;   // 1-based byte in the line; 0 when the line as a whole is meant
  std::string message;  // what is wrong, and where it helps, how to mend it
};

// "FILE:LINE:COLUMN: MESSAGE", without the column when it is 0 and without line and column when
// the line is 0: the form compilers use, which editors and terminals can jump to.
std::string FormatLineError(const std::string& file, const LineError& error);

}  // namespace quorvel
