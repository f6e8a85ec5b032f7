// Runs one of the programs through the shell as a user would, keeping its standard output and
// standard error apart.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quorvel::test_support {

struct SeparateRun {
  int code = -1;    // the exit code; -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` (a shell command line) with its output in files in `dir`, a folder of the
// calling test's own.
inline SeparateRun RunSeparately(const std::string& command, const std::filesystem::path& dir) {
  const std::filesystem::path out = dir / "out.txt";
  const std::filesystem::path err = dir / "err.txt";
  const int status =
      std::system((command + " >" + out.string() + " 2>" + err.string() + " </dev/null").c_str());
  SeparateRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadWholeFile(out);
  r.err = ReadWholeFile(err);
  return r;
}

}  // namespace quorvel::test_support
