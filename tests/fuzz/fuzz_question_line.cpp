// One plain (unscrambled) question line: split, unwrapped and parsed as the reader does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "template/template_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> fields = quorvel::SplitFields(line);
  for (auto& f : fields) f = quorvel::UnwrapField(f);
  const size_t count = fields.size();
  quorvel::QuestionItem item;
  if (quorvel::ParseQuestionLine(item, std::move(fields)) == 1) {
    if (count != 5 + 2 * static_cast<size_t>(item.optionCount)) __builtin_trap();
    if (item.bubbles.size() != static_cast<size_t>(item.optionCount)) __builtin_trap();
  }
  return 0;
}
