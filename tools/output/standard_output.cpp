#include "tools/output/standard_output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace quorvel::tools {

namespace {

std::atomic<bool> reported{false};

}  // namespace

bool StandardOutputLost(const char* program) {
  errno = 0;
  std::cout.flush();
  int reason = errno;
  errno = 0;
  const bool flushFailed = std::fflush(stdout) != 0;
  if (reason == 0) reason = errno;
  if (!flushFailed && !std::ferror(stdout) && std::cout.good()) return false;
  if (!reported.exchange(true)) {
    // A stream that failed earlier keeps its error but not its reason.
    const char* why = reason != 0 ? std::strerror(reason) : "the output was cut short";
    std::cerr << program << ": cannot write standard output: " << why << "\n";
  }
  return true;
}

}  // namespace quorvel::tools
