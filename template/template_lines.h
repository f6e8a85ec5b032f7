// Walking the unscrambled lines of a template file, and the wrapped fields of one line, for the
// readers of the lines beside the questions (student number, orientation mark).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "template/line_error.h"
#include "template/template_file.h"

namespace quorvel {

// Calls fn(plainLine, lineNo) for every line of a template file's bytes: split at LF, a CR before
// the LF dropped, unscrambled with the build's template key; lineNo counts from 1. Returns false
// when the stream failed while reading.
template <typename Fn>
bool ForEachTemplateLine(std::istream& in, Fn fn) {
  std::string line;
  int64_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF line end
    fn(XorScramble(std::move(line), TemplateKey()), lineNo);
  }
  return !in.bad();
}

// Opens the template file at path and returns read(stream); when it cannot be opened, a Result
// whose only error is at line 0 and says why.
template <typename Result, typename Read>
Result ReadTemplateFileWith(const std::string& path, Read read) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Result result;
    result.errors.push_back(
        {0, 0, std::string("cannot open the template file: ") + std::strerror(errno)});
    return result;
  }
  return read(in);
}

// A line's fields split at the commas, each without its wrapping bytes.
inline std::vector<std::string> UnwrappedFields(const std::string& plain) {
  std::vector<std::string> fields = SplitFields(plain);
  for (std::string& f : fields) f = UnwrapField(f);
  return fields;
}

// Whether the plain line belongs to the reader of `keyword`: it holds the keyword, and not the
// question keyword, which makes any line a question line.
inline bool IsKeywordLine(const std::string& plain, const char* keyword) {
  return plain.find(keyword) != std::string::npos &&
         plain.find(kQuestionKeyword) == std::string::npos;
}

// A window corner from a row or column of the file, which stores it 2 more; saturated to 32 bits.
inline int32_t CornerFromFile(int32_t fileValue) {
  return static_cast<int32_t>(
      std::max<int64_t>(int64_t{fileValue} - 2, std::numeric_limits<int32_t>::min()));
}

// The bubbles of `count` row and column pairs starting at fields[first] (row first, each 2 more
// than the window's corner). The caller has checked that the fields are there.
inline std::vector<BubbleSpot> BubblesFromFields(const std::vector<std::string>& fields,
                                                 size_t first, size_t count) {
  std::vector<BubbleSpot> bubbles;
  bubbles.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const int32_t row = ReadLenientInt(fields[first + 2 * k]);
    const int32_t col = ReadLenientInt(fields[first + 1 + 2 * k]);
    bubbles.push_back(BubbleSpot{CornerFromFile(col), CornerFromFile(row), 0});
  }
  return bubbles;
}

// Appends the row and the column of every bubble as the file stores them (2 more than the corner).
inline void AppendBubbleFields(std::vector<std::string>& values,
                               const std::vector<BubbleSpot>& bubbles) {
  for (const BubbleSpot& b : bubbles) {
    values.push_back(std::to_string(int64_t{b.y} + 2));
    values.push_back(std::to_string(int64_t{b.x} + 2));
  }
}

// Joins values into a line, each wrapped in double quotes.
inline std::string WrappedLine(const std::vector<std::string>& values) {
  std::string line;
  for (const std::string& v : values) line += (line.empty() ? "\"" : ",\"") + v + "\"";
  return line;
}

// Reads the one line of `keyword` that a template may hold (the orientation mark, the turned shift)
// from a template file's bytes: parse(value, fields, &why) takes its unwrapped fields. A line that
// does not parse is an error at its line ("malformed <what> line (why): line"), and so is a second
// one (its message ending in secondNote); a stream that failed is an error at line 0. value is
// left empty when there is any error.
template <typename Value, typename Parse>
void ReadSingleKeywordLine(std::istream& in, const char* keyword, const std::string& what,
                           const std::string& secondNote, Parse parse, std::optional<Value>& value,
                           std::vector<LineError>& errors) {
  int64_t firstLine = 0;
  const bool read = ForEachTemplateLine(in, [&](const std::string& plain, int64_t lineNo) {
    if (!IsKeywordLine(plain, keyword)) return;
    Value v;
    std::string why;
    if (!parse(v, UnwrappedFields(plain), &why)) {
      errors.push_back({lineNo, 0, "malformed " + what + " line (" + why + "): " + plain});
    } else if (firstLine > 0) {
      errors.push_back({lineNo, 0,
                        "a second " + what + " line (the first is on line " +
                            std::to_string(firstLine) + ")" + secondNote});
    } else {
      firstLine = lineNo;
      value = std::move(v);
    }
  });
  if (!read) errors.push_back({0, 0, "cannot read the template file"});
  if (!errors.empty()) value.reset();
}

}  // namespace quorvel
