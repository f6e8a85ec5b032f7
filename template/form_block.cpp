#include "template/form_block.h"

#include <string_view>

#include "template/number_columns.h"
#include "template/orientation_mark.h"
#include "template/template_file.h"
#include "template/template_lines.h"
#include "template/turned_shift.h"

namespace quorvel {
namespace {

// name, option count, window height, window width
constexpr size_t kFixedFields = 4;

// The other readers look for their keyword anywhere in a line: the form keyword must hold none of
// them, or they would take the form line for one of theirs.
static_assert(std::string_view(kFormKeyword).find(kQuestionKeyword) == std::string_view::npos &&
                  std::string_view(kFormKeyword).find(kNumberKeyword) == std::string_view::npos &&
                  std::string_view(kFormKeyword).find(kOrientationKeyword) ==
                      std::string_view::npos &&
                  std::string_view(kFormKeyword).find(kTurnedShiftKeyword) ==
                      std::string_view::npos,
              "the form keyword holds another reader's keyword");

// Whether the name would make the line another reader's too: those readers look for their
// keyword anywhere in a line.
bool HoldsOtherKeyword(const std::string& name) {
  for (const char* keyword : {kNumberKeyword, kOrientationKeyword, kTurnedShiftKeyword}) {
    if (name.find(keyword) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool ParseFormBlockLine(FormBlock& block, const std::vector<std::string>& fields,
                        std::string* why) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (fields.size() < kFixedFields) {
    return fail("it has " + std::to_string(fields.size()) +
                " field(s), but a form line needs name, option count, window height, window "
                "width and a row and a column per form");
  }
  const int32_t forms = ReadLenientInt(fields[1]);
  if (forms < kMinForms || forms > kMaxForms) {
    return fail("the option count is " + std::to_string(forms) +
                ", but a form block has 2 to 4 bubbles (forms A to D)");
  }
  const size_t wanted = kFixedFields + 2 * static_cast<size_t>(forms);
  if (fields.size() != wanted) {
    return fail("it has " + std::to_string(fields.size()) + " field(s), but a form line with " +
                std::to_string(forms) + " forms needs " + std::to_string(wanted) +
                ": name, option count, window height, window width and a row and a column per "
                "form");
  }
  block.name = fields[0];
  block.boxHeight = ReadLenientInt(fields[2]);
  block.boxWidth = ReadLenientInt(fields[3]);
  if (block.boxHeight < 1 || block.boxWidth < 1) {
    return fail("the window is " + std::to_string(block.boxWidth) + " x " +
                std::to_string(block.boxHeight) + " (width x height); both must be 1 or more");
  }
  block.bubbles = BubblesFromFields(fields, kFixedFields, static_cast<size_t>(forms));
  return true;
}

FormBlockRead ReadFormBlockStream(std::istream& in) {
  FormBlockRead result;
  ReadSingleKeywordLine(in, kFormKeyword, "form", "; a sheet has one form block",
                        ParseFormBlockLine, result.block, result.errors);
  result.ok = result.errors.empty();
  return result;
}

FormBlockRead ReadFormBlockFile(const std::string& path) {
  return ReadTemplateFileWith<FormBlockRead>(
      path, [](std::istream& in) { return ReadFormBlockStream(in); });
}

std::optional<std::string> FormatFormBlockLine(const FormBlock& block) {
  const auto forms = static_cast<int32_t>(block.bubbles.size());
  if (block.name.find_first_of(",\"\r\n") != std::string::npos || HoldsOtherKeyword(block.name) ||
      forms < kMinForms || forms > kMaxForms) {
    return std::nullopt;
  }
  std::vector<std::string> values = {block.name, std::to_string(forms),
                                     std::to_string(block.boxHeight),
                                     std::to_string(block.boxWidth)};
  AppendBubbleFields(values, block.bubbles);
  std::string line = WrappedLine(values);
  if (!IsKeywordLine(line, kFormKeyword)) return std::nullopt;
  return line;
}

}  // namespace quorvel
