// Writing sheet template files: the inverse of the reader, for the sheet maker and the template
// tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "template/line_error.h"
#include "template/question_list.h"

namespace quorvel {

// Plain text of one question line with every field wrapped in double quotes, bubble positions
// written as the file stores them (row, column, each 2 more than the record's y and x).
// Empty when the name holds a comma, a double quote, CR or LF, which would not read back.
std::optional<std::string> FormatQuestionLine(const QuestionItem& item);

struct ScrambleResult {
  bool ok = false;
  std::string data;  // the scrambled file content, LF line ends, when ok
  LineError error;   // the line and the byte in it that cannot be stored, when not ok
};

// Scrambles plain text (LF or CR LF line ends) line by line with the build's template key.
// A line fails when its scrambled form would contain LF or end in CR: the reader splits lines
// before unscrambling and would cut or shorten it.
ScrambleResult ScrambleTemplateText(const std::string& plain);

// Unscrambles a whole template file's bytes line by line; line ends become LF.
std::string UnscrambleTemplateText(const std::string& data);

}  // namespace quorvel
