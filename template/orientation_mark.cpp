#include "template/orientation_mark.h"

#include "template/template_file.h"
#include "template/template_lines.h"

namespace quorvel {
namespace {

// name, option count 1, window height, window width, 0, row, column
constexpr size_t kOrientationFields = 7;

bool ParseOrientationLine(OrientationMark& mark, const std::vector<std::string>& fields,
                          std::string* why) {
  if (fields.size() != kOrientationFields) {
    *why = "it has " + std::to_string(fields.size()) +
           " field(s), but an orientation line needs 7: name, option count 1, window height, "
           "window width, 0, row and column";
    return false;
  }
  if (ReadLenientInt(fields[1]) != 1) {
    *why = "the option count is " + std::to_string(ReadLenientInt(fields[1])) +
           ", but the orientation mark is one window";
    return false;
  }
  mark.name = fields[0];
  mark.boxHeight = ReadLenientInt(fields[2]);
  mark.boxWidth = ReadLenientInt(fields[3]);
  if (mark.boxHeight < 1 || mark.boxWidth < 1) {
    *why = "the window is " + std::to_string(mark.boxWidth) + " x " +
           std::to_string(mark.boxHeight) + " (width x height); both must be 1 or more";
    return false;
  }
  mark.y = CornerFromFile(ReadLenientInt(fields[5]));
  mark.x = CornerFromFile(ReadLenientInt(fields[6]));
  return true;
}

}  // namespace

OrientationMarkRead ReadOrientationMarkStream(std::istream& in) {
  OrientationMarkRead result;
  ReadSingleKeywordLine(in, kOrientationKeyword, "orientation", "; a sheet has one mark",
                        ParseOrientationLine, result.mark, result.errors);
  result.ok = result.errors.empty();
  return result;
}

OrientationMarkRead ReadOrientationMarkFile(const std::string& path) {
  return ReadTemplateFileWith<OrientationMarkRead>(
      path, [](std::istream& in) { return ReadOrientationMarkStream(in); });
}

std::optional<std::string> FormatOrientationLine(const OrientationMark& mark) {
  if (mark.name.find_first_of(",\"\r\n") != std::string::npos) return std::nullopt;
  const std::string line =
      WrappedLine({mark.name, "1", std::to_string(mark.boxHeight), std::to_string(mark.boxWidth),
                   "0", std::to_string(int64_t{mark.y} + 2), std::to_string(int64_t{mark.x} + 2)});
  if (!IsKeywordLine(line, kOrientationKeyword)) return std::nullopt;
  return line;
}

}  // namespace quorvel
