// Standard output of the command-line programs: whether all they wrote there reached it (a full
// disk or /dev/full takes the lines without a word unless the stream is checked).
#pragma once

namespace quorvel::tools {

// Flushes std::cout and stdout and tells whether anything written to standard output so far was
// lost. The first time it finds a loss it says so on standard error, "PROGRAM: cannot write
// standard output: REASON", and never again. Call it after writing (it flushes, so the reason a
// write fails with is known) and once before exiting.
bool StandardOutputLost(const char* program);

}  // namespace quorvel::tools
