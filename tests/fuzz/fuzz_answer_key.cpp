// Answer-key files as the batch grader and the demo read them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "template/answer_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<quorvel::AnswerKeyEntry> entries;
  quorvel::LineError error;
  const bool ok = quorvel::ParseAnswerKey(
      std::string_view(reinterpret_cast<const char*>(data), size), entries, &error);
  for (const quorvel::AnswerKeyEntry& e : entries) {
    if (e.keyMask < 0 || e.keyMask > 15) __builtin_trap();
    if (!(e.fullScore >= 0) || !(e.partialScore >= 0) || !(e.wrongScore >= 0)) __builtin_trap();
  }
  if (!ok && (error.line < 1 || error.message.empty())) __builtin_trap();
  return 0;
}
