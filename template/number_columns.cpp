#include "template/number_columns.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>

#include "template/template_file.h"

namespace quorvel {
namespace {

// name, option count, window height, window width, digit position
constexpr size_t kFixedFields = 5;
constexpr size_t kNumberLineFields = kFixedFields + 2 * kDigitOptions;

int32_t CornerFromFile(int32_t fileValue) {
  return static_cast<int32_t>(
      std::max<int64_t>(int64_t{fileValue} - 2, std::numeric_limits<int32_t>::min()));
}

// A number line in a template line's plain text: the number keyword without the question
// keyword, which would make it a question line.
bool IsNumberLine(const std::string& plain) {
  return plain.find(kNumberKeyword) != std::string::npos &&
         plain.find(kQuestionKeyword) == std::string::npos;
}

struct SeenColumn {
  int64_t line;
  NumberColumn column;
};

// Sorts the columns by position and reports positions given twice or skipped.
void CheckPositions(std::vector<SeenColumn>& seen, NumberColumnsRead& result) {
  std::stable_sort(seen.begin(), seen.end(), [](const SeenColumn& a, const SeenColumn& b) {
    return a.column.position < b.column.position;
  });
  int64_t expected = 1;
  for (size_t i = 0; i < seen.size(); ++i) {
    const int32_t position = seen[i].column.position;
    if (i > 0 && position == seen[i - 1].column.position) {
      result.errors.push_back(
          {seen[i].line, 0,
           "digit position " + std::to_string(position) + " is given twice (first on line " +
               std::to_string(seen[i - 1].line) + "); every digit column needs its own position"});
      continue;
    }
    if (position != expected) {
      result.errors.push_back({seen[i].line, 0,
                               "digit position " + std::to_string(position) +
                                   " leaves a gap: position " + std::to_string(expected) +
                                   " is missing; the positions must run from 1 without gaps"});
    }
    expected = int64_t{position} + 1;
    result.columns.push_back(seen[i].column);
  }
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const LineError& a, const LineError& b) { return a.line < b.line; });
}

}  // namespace

bool ParseNumberColumnLine(NumberColumn& column, const std::vector<std::string>& fields,
                           std::string* why) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (fields.size() != kNumberLineFields) {
    return fail("it has " + std::to_string(fields.size()) +
                " field(s), but a number line needs 25: name, option count 10, window height, "
                "window width, digit position and a row and a column for each digit 0 to 9");
  }
  const int32_t options = ReadLenientInt(fields[1]);
  if (options != kDigitOptions) {
    return fail("the option count is " + std::to_string(options) +
                ", but a digit column has 10 bubbles (digits 0 to 9)");
  }
  column.name = fields[0];
  column.boxHeight = ReadLenientInt(fields[2]);
  column.boxWidth = ReadLenientInt(fields[3]);
  column.position = ReadLenientInt(fields[4]);
  if (column.boxHeight < 1 || column.boxWidth < 1) {
    return fail("the window is " + std::to_string(column.boxWidth) + " x " +
                std::to_string(column.boxHeight) + " (width x height); both must be 1 or more");
  }
  if (column.position < 1) {
    return fail("the digit position is " + std::to_string(column.position) +
                "; the leftmost digit is 1");
  }
  column.bubbles.clear();
  for (size_t digit = 0; digit < kDigitOptions; ++digit) {
    const int32_t row = ReadLenientInt(fields[kFixedFields + 2 * digit]);
    const int32_t col = ReadLenientInt(fields[kFixedFields + 1 + 2 * digit]);
    column.bubbles.push_back(BubbleSpot{CornerFromFile(col), CornerFromFile(row), 0});
  }
  return true;
}

NumberColumnsRead ReadNumberColumnsStream(std::istream& in) {
  NumberColumnsRead result;
  std::vector<SeenColumn> seen;
  std::string line;
  int64_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF line end
    const std::string plain = XorScramble(std::move(line), TemplateKey());
    if (!IsNumberLine(plain)) continue;
    std::vector<std::string> fields = SplitFields(plain);
    for (std::string& f : fields) f = UnwrapField(f);
    NumberColumn column;
    std::string why;
    if (!ParseNumberColumnLine(column, fields, &why)) {
      result.errors.push_back({lineNo, 0, "malformed number line (" + why + "): " + plain});
      continue;
    }
    seen.push_back({lineNo, std::move(column)});
  }
  if (in.bad()) {
    result.errors.push_back({0, 0, "cannot read the template file"});
    result.columns.clear();
    return result;
  }
  CheckPositions(seen, result);
  result.ok = result.errors.empty();
  if (!result.ok) result.columns.clear();
  return result;
}

NumberColumnsRead ReadNumberColumnsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    NumberColumnsRead result;
    result.errors.push_back(
        {0, 0, std::string("cannot open the template file: ") + std::strerror(errno)});
    return result;
  }
  return ReadNumberColumnsStream(in);
}

std::optional<std::string> FormatNumberColumnLine(const NumberColumn& column) {
  if (column.name.find_first_of(",\"\r\n") != std::string::npos ||
      column.name.find(kQuestionKeyword) != std::string::npos ||
      column.bubbles.size() != static_cast<size_t>(kDigitOptions)) {
    return std::nullopt;
  }
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  auto n = [&](int64_t v) { return q(std::to_string(v)); };
  std::string line = q(column.name) + "," + n(kDigitOptions) + "," + n(column.boxHeight) + "," +
                     n(column.boxWidth) + "," + n(column.position);
  for (const BubbleSpot& b : column.bubbles) {
    line += "," + n(int64_t{b.y} + 2) + "," + n(int64_t{b.x} + 2);
  }
  if (!IsNumberLine(line)) return std::nullopt;  // the name must carry the keyword
  return line;
}

}  // namespace quorvel
