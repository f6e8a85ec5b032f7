#include "template/load_template.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "template/form_block.h"
#include "template/number_columns.h"
#include "template/orientation_mark.h"
#include "template/template_file.h"
#include "template/turned_shift.h"

namespace quorvel {
namespace {

// Runs one block's reader over the bytes; its value when it read the block whole, else its
// errors.
template <typename Read, typename Take>
void TakeBlock(const std::string& bytes, Read read, Take take, std::vector<LineError>& errors) {
  std::istringstream in(bytes);
  auto result = read(in);
  if (result.ok) {
    take(result);
  } else {
    errors.insert(errors.end(), result.errors.begin(), result.errors.end());
  }
}

}  // namespace

TemplateLoad LoadTemplateBytes(const std::string& bytes) {
  TemplateLoad load;
  {
    std::istringstream in(bytes);
    LineError bad;
    load.questionsOk = ReadTemplateStream(load.questions, in, kQuestionKeyword, &bad);
    if (!load.questionsOk) load.errors.push_back(bad);
  }
  TemplateExtras& x = load.extras;
  TakeBlock(
      bytes, ReadNumberColumnsStream, [&](auto& r) { x.numberColumns = std::move(r.columns); },
      load.errors);
  TakeBlock(
      bytes, ReadOrientationMarkStream, [&](auto& r) { x.orientationMark = r.mark; }, load.errors);
  TakeBlock(
      bytes, ReadTurnedShiftStream,
      [&](auto& r) { x.turnedShift = r.shift.value_or(TurnedShift{}); }, load.errors);
  TakeBlock(
      bytes, ReadFormBlockStream, [&](auto& r) { x.formBlock = r.block; }, load.errors);
  return load;
}

TemplateLoad LoadTemplate(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) {
    TemplateLoad load;
    load.errors.push_back({0, 0,
                           std::string(in.is_open() ? "cannot read the template file: "
                                                    : "cannot open the template file: ") +
                               std::strerror(errno)});
    return load;
  }
  return LoadTemplateBytes(bytes);
}

}  // namespace quorvel
