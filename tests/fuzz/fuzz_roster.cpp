// Roster CSV files as a spreadsheet program, a text editor or a damaged disk leaves them.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "results/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const quorvel::results::RosterParse parse = quorvel::results::ParseRoster(text);
  if (parse.ok != parse.errors.empty()) __builtin_trap();
  if (parse.errors.size() > quorvel::results::kMaxRosterErrors) __builtin_trap();
  int64_t lastLine = 0;
  for (const quorvel::results::RosterError& e : parse.errors) {
    if (e.line < 1 || e.line < lastLine || e.message.empty()) __builtin_trap();
    lastLine = e.line;
  }
  std::set<std::string> numbers;
  for (const quorvel::results::RosterEntry& e : parse.entries) {
    if (e.number.empty() || e.name.empty() || e.line < 2) __builtin_trap();
    if (e.number.find('?') != std::string::npos) __builtin_trap();
    if (!numbers.insert(e.number).second) __builtin_trap();  // a number twice
  }
  return 0;
}
