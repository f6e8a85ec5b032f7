#include "template/number_columns.h"

#include <algorithm>
#include <istream>
#include <limits>

#include "template/template_file.h"
#include "template/template_lines.h"

namespace quorvel {
namespace {

// name, option count, window height, window width, digit position
constexpr size_t kFixedFields = 5;
constexpr size_t kNumberLineFields = kFixedFields + 2 * kDigitOptions;

bool IsNumberLine(const std::string& plain) {
  return IsKeywordLine(plain, kNumberKeyword);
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
  column.bubbles = BubblesFromFields(fields, kFixedFields, kDigitOptions);
  return true;
}

NumberColumnsRead ReadNumberColumnsStream(std::istream& in) {
  NumberColumnsRead result;
  std::vector<SeenColumn> seen;
  const bool read = ForEachTemplateLine(in, [&](const std::string& plain, int64_t lineNo) {
    if (!IsNumberLine(plain)) return;
    NumberColumn column;
    std::string why;
    if (!ParseNumberColumnLine(column, UnwrappedFields(plain), &why)) {
      result.errors.push_back({lineNo, 0, "malformed number line (" + why + "): " + plain});
      return;
    }
    seen.push_back({lineNo, std::move(column)});
  });
  if (!read) {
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
  return ReadTemplateFileWith<NumberColumnsRead>(
      path, [](std::istream& in) { return ReadNumberColumnsStream(in); });
}

std::optional<std::string> FormatNumberColumnLine(const NumberColumn& column) {
  if (column.name.find_first_of(",\"\r\n") != std::string::npos ||
      column.name.find(kQuestionKeyword) != std::string::npos ||
      column.bubbles.size() != static_cast<size_t>(kDigitOptions)) {
    return std::nullopt;
  }
  std::vector<std::string> values = {
      column.name, std::to_string(kDigitOptions), std::to_string(column.boxHeight),
      std::to_string(column.boxWidth), std::to_string(column.position)};
  AppendBubbleFields(values, column.bubbles);
  std::string line = WrappedLine(values);
  if (!IsNumberLine(line)) return std::nullopt;  // the name must carry the keyword
  return line;
}

}  // namespace quorvel
