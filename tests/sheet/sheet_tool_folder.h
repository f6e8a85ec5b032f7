// A folder of the test process's own for the files quorvel-sheet writes, and the program run as
// a teacher runs it; for the tests of the printed pages.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/template/program_run.h"

namespace quorvel::test_support {

class SheetToolFolder : public ::testing::Test {
 protected:
  // prefix names the folder; the process id keeps tests run at once apart.
  explicit SheetToolFolder(const std::string& prefix) : prefix_(prefix) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static ProgramRun SheetTool(const std::string& args) {
    return RunProgram(std::string(QUORVEL_SHEET_TOOL) + " " + args);
  }

 private:
  std::string prefix_;
  std::filesystem::path dir_;
};

}  // namespace quorvel::test_support
