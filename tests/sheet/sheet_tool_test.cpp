// The quorvel-sheet program on a desktop whose locale writes numbers with a decimal comma: the
// points it is given and the answer-key file it writes use ".", and the batch grader reads that
// key under the same locale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine/engine.h"
#include "tests/template/comma_locale.h"
#include "tests/template/program_run.h"

namespace {

namespace fs = std::filesystem;
using quorvel::test_support::RunProgram;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class SheetTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child programs get the locale through LC_ALL; it must exist for the test to mean
    // anything.
    const quorvel::test_support::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (install locales-all)";
    dir_ = fs::temp_directory_path() / ("quorvel_sheet_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The command run as a German teacher would run it.
  static std::string InCommaLocale(const std::string& program, const std::string& args) {
    return std::string("LC_ALL=") + quorvel::test_support::kCommaLocaleName + " " + program + " " +
           args;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(SheetTool, PointsUseADecimalPointUnderADecimalCommaLocale) {
  const auto made = RunProgram(
      InCommaLocale(QUORVEL_SHEET_TOOL, "-n 4 --answers A,B,C,D --points 1.5,0.5,0.25 --key-out " +
                                            Path("q.key") + " -o " + Path("q")));
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_EQ(ReadFile(Path("q.key")),
            "# Answer key: one line per question in template order.\n"
            "# answer letters (- for none), full points, partial points, wrong points\n"
            "A 1.5 0.5 0.25\n"
            "B 1.5 0.5 0.25\n"
            "C 1.5 0.5 0.25\n"
            "D 1.5 0.5 0.25\n");

  // The grader takes the key: a desk without a sheet is graded, not refused as bad input.
  const std::string desk = Path("desk.png");
  ASSERT_TRUE(cv::imwrite(desk, cv::Mat(480, 640, CV_8UC1, cv::Scalar(150))));
  const auto graded =
      RunProgram(InCommaLocale(QUORVEL_GRADE_TOOL, "--template " + Path("q.jpg.dat") + " --key " +
                                                       Path("q.key") + " --no-progress " + desk));
  EXPECT_EQ(graded.code, 1) << graded.out;
  EXPECT_EQ(graded.out, desk + "\t" + quorvel::kStatusNoDetect + "\n");
}

// "1,5" is two values, full 1 and partial 5, in every locale; a decimal comma inside one value is
// refused the same everywhere.
TEST_F(SheetTool, ACommaAlwaysSeparatesPoints) {
  const auto made =
      RunProgram(InCommaLocale(QUORVEL_SHEET_TOOL, "-n 1 --answers A --points 1,5 --key-out " +
                                                       Path("k.key") + " -o " + Path("k")));
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(ReadFile(Path("k.key")).find("\nA 1.0 5.0 0.0\n"), std::string::npos);
  const auto refused =
      RunProgram(InCommaLocale(QUORVEL_SHEET_TOOL, "-n 1 --answers A --points 1.5x --key-out " +
                                                       Path("x.key") + " -o " + Path("x")));
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.out.find("quorvel-sheet: \"1.5x\" is not a number of points (see --help)"),
            std::string::npos)
      << refused.out;
}

// The files are written, but the list of them is lost on a full disk: said, and exit code 1.
TEST_F(SheetTool, StandardOutputOnAFullDiskIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The subshell's standard error reaches the test; its standard output goes to /dev/full.
  const auto r = RunProgram("(" + std::string(QUORVEL_SHEET_TOOL) + " -n 4 --dpi 50 -o " +
                            Path("full") + " >/dev/full)");
  EXPECT_EQ(r.code, 1);
  const std::string lost = "quorvel-sheet: cannot write standard output: No space left on device\n";
  EXPECT_NE(r.out.find(lost), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(lost), r.out.rfind(lost)) << r.out;  // said once
  EXPECT_TRUE(fs::exists(Path("full.pdf")));
  EXPECT_EQ(RunProgram(std::string(QUORVEL_SHEET_TOOL) + " -n 4 --dpi 50 -o " + Path("ok")).code,
            0);
}

}  // namespace
