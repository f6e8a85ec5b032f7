// Answer-key files as the batch grader and the demo read them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "template/answer_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const quorvel::AnswerKeyParse parse =
      quorvel::ParseAnswerKey(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const quorvel::AnswerKeyEntry& e : parse.entries) {
    if (e.keyMask < 0 || e.keyMask > 15) __builtin_trap();
    if (!(e.fullScore >= 0) || !(e.partialScore >= 0) || !(e.wrongScore >= 0)) __builtin_trap();
  }
  if (!parse.ok && parse.error.empty()) __builtin_trap();
  return 0;
}
