#include "template/turned_shift.h"

#include <cstdlib>

#include "template/template_file.h"
#include "template/template_lines.h"

namespace quorvel {
namespace {

// name, option count 1, row shift, column shift
constexpr size_t kTurnedShiftFields = 4;

bool WithinLimit(int32_t hundredths) {
  return std::abs(int64_t{hundredths}) <= kMaxTurnedShift;
}

bool ParseTurnedShiftLine(TurnedShift& shift, const std::vector<std::string>& fields,
                          std::string* why) {
  if (fields.size() != kTurnedShiftFields) {
    *why = "it has " + std::to_string(fields.size()) +
           " field(s), but a turned-shift line needs 4: name, option count 1, row shift and "
           "column shift";
    return false;
  }
  if (ReadLenientInt(fields[1]) != 1) {
    *why = "the option count is " + std::to_string(ReadLenientInt(fields[1])) +
           ", but a turned-shift line has 1";
    return false;
  }
  shift.rows = ReadLenientInt(fields[2]);
  shift.columns = ReadLenientInt(fields[3]);
  if (!WithinLimit(shift.rows) || !WithinLimit(shift.columns)) {
    *why = "the shift is " + std::to_string(shift.rows) + " x " + std::to_string(shift.columns) +
           " hundredths of a pixel (rows x columns); each must lie within " +
           std::to_string(kMaxTurnedShift) + " either way";
    return false;
  }
  return true;
}

}  // namespace

TurnedShiftRead ReadTurnedShiftStream(std::istream& in) {
  TurnedShiftRead result;
  ReadSingleKeywordLine(in, kTurnedShiftKeyword, "turned-shift", "", ParseTurnedShiftLine,
                        result.shift, result.errors);
  result.ok = result.errors.empty();
  return result;
}

TurnedShiftRead ReadTurnedShiftFile(const std::string& path) {
  return ReadTemplateFileWith<TurnedShiftRead>(
      path, [](std::istream& in) { return ReadTurnedShiftStream(in); });
}

std::optional<std::string> FormatTurnedShiftLine(const TurnedShift& shift) {
  if (!WithinLimit(shift.rows) || !WithinLimit(shift.columns)) return std::nullopt;
  return WrappedLine(
      {kTurnedShiftKeyword, "1", std::to_string(shift.rows), std::to_string(shift.columns)});
}

}  // namespace quorvel
