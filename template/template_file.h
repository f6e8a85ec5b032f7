// Reading sheet template files: scrambled text lines, of which those holding the keyword describe
// one choice question each with its bubble positions.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "template/line_error.h"
#include "template/question_list.h"

namespace quorvel {

// The keyword that marks a question line.
inline constexpr const char* kQuestionKeyword = "xuanze";

// Byte i of the result is text[i] XOR key[i % key.size()]. Scrambles and unscrambles alike.
// An empty key returns the text unchanged.
std::string XorScramble(std::string text, std::string key);

// Reads a decimal integer leniently: leading white space, an optional sign, then digits up to the
// first other byte; no digits read as 0. Values beyond the 32-bit range saturate at its ends.
int32_t ReadLenientInt(const std::string& text);

// Splits an unscrambled question line at every comma. The text after the last comma is the last
// field unless it is empty, so a trailing comma adds no field.
std::vector<std::string> SplitFields(const std::string& line);

// Removes the wrapping byte at each end of a field. A field shorter than two bytes has no value
// between its wrappers and becomes empty (a number field then reads as 0).
std::string UnwrapField(const std::string& field);

// Fills item from the unwrapped field values of one question line: name, optionCount, boxHeight,
// boxWidth, extraValue, then a row and a column per option. Returns 1 for a well-formed line,
// 0 when there are fewer than five fields, a negative option count or a field count other than
// 5 + 2 * optionCount. Bubble corners are the file's values minus 2, saturated to 32 bits.
int ParseQuestionLine(QuestionItem& item, std::vector<std::string> fields);

// Appends one record per question line of the template file at path (lines scrambled with the
// build's template key, split at LF, a CR before the LF dropped). Returns 1 when the whole file
// was read, 0 when it cannot be opened or a question line is malformed; the records read before
// a malformed line stay appended. The list is never emptied here.
int ReadTemplateFile(QuestionList& list, const std::string& path, std::string keyword);

// ReadTemplateFile for tools that explain a bad file: true when the whole file was read; false
// with error set to the malformed question line (its number, what is wrong with it and its
// unscrambled text), or to line 0 when the file cannot be opened or read.
bool ReadTemplateFileExplained(QuestionList& list, const std::string& path,
                               const std::string& keyword, LineError* error);

// The same on a stream of the file's bytes (opened in binary mode).
bool ReadTemplateStream(QuestionList& list, std::istream& in, const std::string& keyword,
                        LineError* error);

// The build's template key.
const std::string& TemplateKey();

}  // namespace quorvel
