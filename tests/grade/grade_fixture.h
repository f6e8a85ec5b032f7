// The grading tool's test fixture: a folder of its own per test with a template, an answer key
// and the sheet drawn in the test, and quorvel-grade run on them as a teacher would.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/testing/synthetic_sheet.h"
#include "template/template_writer.h"

namespace quorvel::grade_testing {

namespace fs = std::filesystem;
using quorvel::QuestionList;

struct ToolRun {
  int code = -1;
  std::string out;  // stdout
  std::string err;  // stderr
};

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Answers of twelve questions: the key, the bubbles filled on the sheet, and the points; the
// sheet earns 2 + 0 + 1 + 2 + 0 + 0 + 2 + 0 + 1 + 2 + 0 + 0.5 = 10.5.
inline constexpr const char* kKey =
    "# test key\n"
    "A 2 1 0\nB 2 1 0\nAB 2 1 0\nAB 2 1 0\nC 2 1 0\nCD 2 1 0\n"
    "D 2 1 0\n-\nABCD 2 1 0\nB 2 1 0\nA 2 1 0\nBD 3 0.5 0\n";
inline const std::vector<uint32_t> kFilled = {1, 4, 1, 3, 0, 14, 8, 1, 7, 2, 3, 8};
inline constexpr const char* kLetters = "A C A AB - BCD D A ABC B AB D";

class GradeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvel_grade_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    questions_ = quorvel::synthetic::MakeQuestions(12, 4, 2);
    std::string plain = "Test sheet\n";
    for (const quorvel::QuestionItem& q : questions_)
      plain += *quorvel::FormatQuestionLine(q) + "\n";
    const quorvel::ScrambleResult scrambled = quorvel::ScrambleTemplateText(plain);
    ASSERT_TRUE(scrambled.ok);
    Write("sheet.jpg.dat", scrambled.data);
    Write("key.txt", kKey);
    // The sheet as a scan shows it (upright) and as the reading camera sees it (upside down).
    view_ = quorvel::synthetic::ViewSheet(quorvel::synthetic::DrawSheet(questions_, kFilled),
                                          quorvel::synthetic::DefaultQuad());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return Path(name);
  }
  std::string Picture(const std::string& name, const cv::Mat& img) {
    EXPECT_TRUE(cv::imwrite(Path(name), img));
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  ToolRun Grade(const std::string& args) { return GradeInto(args, dir_ / "stdout.txt"); }
  // Grade with standard output sent to `out` (read back into the run's out when it is a file).
  ToolRun GradeInto(const std::string& args, const fs::path& out) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string cmd = env_ + std::string(QUORVEL_GRADE_TOOL) + " --template " +
                            Path("sheet.jpg.dat") + " --key " + Path("key.txt") + " " + args +
                            " >" + out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    ToolRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fs::is_regular_file(out)) r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }
  std::string Line(const std::string& picture, const std::string& rest) const {
    return Path(picture) + "\t" + rest + "\n";
  }

  fs::path dir_;
  std::string env_;  // "NAME=value " settings the program runs with
  QuestionList questions_;
  cv::Mat view_;
};

}  // namespace quorvel::grade_testing
