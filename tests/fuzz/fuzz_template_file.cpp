// Whole template files, scrambled or not, through the reader.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "template/template_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  quorvel::QuestionList list;
  quorvel::LineError error;
  const bool whole = quorvel::ReadTemplateStream(list, in, quorvel::kQuestionKeyword, &error);
  for (const quorvel::QuestionItem& q : list) {
    if (q.optionCount < 0 || static_cast<size_t>(q.optionCount) != q.bubbles.size())
      __builtin_trap();
  }
  if (!whole && (error.line == 0 || error.message.empty()))
    __builtin_trap();  // a stream never fails to open
  return 0;
}
