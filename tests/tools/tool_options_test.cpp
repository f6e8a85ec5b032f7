// The command lines of the Qt-free programs as a user meets them: a bad number, a missing value
// or an unknown option stops the program with one line on standard error that names the option
// and the value ("PROGRAM: --opt: VALUE is not in A..B"), the usage, and exit code 2; --help
// lists every option on standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/program_output.h"
#include "tools/command_line/command_line.h"

namespace {

namespace fs = std::filesystem;

using ProgramRun = quorvel::test_support::SeparateRun;

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

class CommandLines : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel_command_line_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `program` with `args` (shell words) and the book folder pointed into the test's own.
  ProgramRun RunProgram(const std::string& program, const std::string& args) const {
    return quorvel::test_support::RunSeparately(
        "XDG_DATA_HOME=" + dir_.string() + " " + program + " " + args, dir_);
  }

  struct Case {
    std::string args;
    int code;
    std::string firstLine;  // standard error's first line, exactly
  };

  // Every case's exit code and first line of standard error; a refused command line also shows
  // the usage and prints nothing on standard output.
  void Check(const std::string& program, const std::string& name,
             const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + c.args);
      const ProgramRun r = RunProgram(program, c.args);
      EXPECT_EQ(r.code, c.code) << r.err;
      EXPECT_EQ(FirstLine(r.err), c.firstLine);
      EXPECT_EQ(r.out, "");
      const bool refused = c.firstLine.rfind(name + ": ", 0) == 0 && c.code == 2 &&
                           r.err.find("\nusage: " + name + " ") != std::string::npos;
      EXPECT_EQ(refused, r.err.find("usage: ") != std::string::npos)
          << "the usage follows a refused command line, and only that: " << r.err;
    }
  }

  // --help: the synopsis first and every option, on standard output, exit code 0.
  void CheckHelp(const std::string& program, const std::string& name,
                 const std::vector<std::string>& options) const {
    const ProgramRun r = RunProgram(program, "--help");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: " + name + " ", 0), 0u) << r.out;
    for (const std::string& option : options) {
      EXPECT_NE(r.out.find("  " + option), std::string::npos) << option << "\n" << r.out;
    }
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 92u) << "a help line wider than a terminal: " << line;
    }
  }

  fs::path dir_;
};

TEST_F(CommandLines, CameraMeasure) {
  const std::string p = QUORVEL_CAMERA_MEASURE_TOOL;
  const std::string n = "quorvel-camera-measure";
  Check(p, n,
        {
            {"--grabs 0", 2, n + ": --grabs: 0 is not in 1..10000000"},
            {"--grabs 10000001", 2, n + ": --grabs: 10000001 is not in 1..10000000"},
            {"--grabs 99999999999999999999", 2,
             n + ": --grabs: 99999999999999999999 is not in 1..10000000"},
            {"--grabs 12x", 2, n + ": --grabs: 12x is not a whole number"},
            {"--grabs=", 2, n + ": --grabs needs a value (N)"},
            {"--grabs", 2, n + ": --grabs needs a value (N)"},
            {"--camera -1", 2, n + ": --camera: -1 is not in 0..255"},
            {"--camera 256", 2, n + ": --camera: 256 is not in 0..255"},
            {"--frobnicate", 2, n + ": The following argument was not expected: --frobnicate"},
            {"--replay", 2, n + ": --replay needs a value (FOLDER_OR_VIDEO)"},
            // The smallest count is a count: the replay is tried (and is not there).
            {"--grabs 1 --replay " + dir_.string() + "/none", 1,
             n + ": no such folder or file: " + dir_.string() + "/none"},
        });
  CheckHelp(p, n, {"--grabs N", "--replay FOLDER_OR_VIDEO", "--camera INDEX", "-h, --help"});
}

TEST_F(CommandLines, Grade) {
  const std::string p = QUORVEL_GRADE_TOOL;
  const std::string n = "quorvel-grade";
  const std::string missing = dir_.string() + "/none.dat";
  Check(
      p, n,
      {
          {"--jobs 300 x.png", 2, n + ": --jobs: 300 is not in 0..256"},
          {"-j -1 x.png", 2, n + ": --jobs: -1 is not in 0..256"},
          {"-j2x x.png", 2, n + ": --jobs: 2x is not a whole number"},
          {"--jobs=", 2, n + ": --jobs needs a value (N)"},
          {"--upright=1 x.png", 2, n + ": --upright takes no value"},
          {"--as-camera=false x.png", 2, n + ": --as-camera takes no value"},
          {"--template '' --key k x.png", 2, n + ": --template: the name is empty"},
          {"--frobnicate x.png", 2, n + ": The following argument was not expected: --frobnicate"},
          {"--key k x.png", 2, n + ": no template given (--template)"},
          {"--template t --key k", 2, n + ": no pictures given"},
          // The largest number of threads is taken; the template is looked for next.
          {"-j 256 --template " + missing + " --key k x.png", 2,
           n + ": " + missing + ": cannot open the template file: No such file or directory"},
          {"--jobs=0 --template " + missing + " --key k x.png", 2,
           n + ": " + missing + ": cannot open the template file: No such file or directory"},
      });
  CheckHelp(p, n,
            {"--template FILE", "--key FILE", "--csv FILE", "--annotate DIR", "--exam NAME",
             "--book FILE", "-j, --jobs N", "--upright", "--as-camera", "--exact-locator",
             "-q, --quiet, --no-progress", "-h, --help", "PICTURE"});
}

TEST_F(CommandLines, Results) {
  const std::string p = QUORVEL_RESULTS_TOOL;
  const std::string n = "quorvel-results";
  Check(p, n,
        {
            {"", 2, n + ": no command given"},
            {"--book", 2, n + ": --book needs a value (FILE)"},
            {"exams --book ''", 2, n + ": --book: the name is empty"},
            {"--frobnicate exams", 2, n + ": unknown option '--frobnicate'"},
            {"frobnicate", 2, n + ": unknown command 'frobnicate'"},
            {"exams --upright", 2, n + ": 'exams' takes no arguments"},
        });
  CheckHelp(
      p, n,
      {"--book FILE", "-h, --help", "exams", "show EXAM", "stats EXAM", "export EXAM --csv FILE",
       "report EXAM FILE.pdf", "slips EXAM FILE.pdf", "key EXAM FILE.pdf",
       "roster import FILE.csv | list", "regrade EXAM", "check", "backup FILE"});
  // A command's own help names the command and its arguments.
  const ProgramRun command = RunProgram(p, "export --help");
  EXPECT_EQ(command.code, 0) << command.err;
  EXPECT_EQ(FirstLine(command.out), "usage: quorvel-results export EXAM --csv FILE [options]");
  EXPECT_NE(command.out.find("  --book FILE"), std::string::npos) << command.out;
}

TEST_F(CommandLines, Template) {
  const std::string p = QUORVEL_TEMPLATE_TOOL;
  const std::string n = "quorvel-template";
  Check(p, n,
        {
            {"", 2, n + ": no command given"},
            {"check", 2, n + ": IN.dat is required"},
            {"encode plain.txt", 2, n + ": OUT.dat is required"},
            {"decode a.dat b.dat", 2, n + ": The following argument was not expected: b.dat"},
            {"check --strict a.dat", 2, n + ": The following argument was not expected: --strict"},
        });
  CheckHelp(p, n, {"encode PLAIN OUT.dat", "decode IN.dat", "check IN.dat", "-h, --help"});
}

// The number check on its own, at and beyond its bounds and on what is no whole number.
TEST(WholeNumberIn, AcceptsTheRangeAndNamesWhatIsNot) {
  struct Case {
    std::string value;
    std::string reason;  // empty: accepted
  };
  const Case cases[] = {
      {"-10", ""},
      {"10", ""},
      {"0", ""},
      {"-11", "-11 is not in -10..10"},
      {"11", "11 is not in -10..10"},
      {"9223372036854775808", "9223372036854775808 is not in -10..10"},
      {"", " is not a whole number"},
      {"+5", "+5 is not a whole number"},
      {" 5", " 5 is not a whole number"},
      {"5 ", "5  is not a whole number"},
      {"0x5", "0x5 is not a whole number"},
      {"2.0", "2.0 is not a whole number"},
  };
  const CLI::Validator check = quorvel::tools::WholeNumberIn(-10, 10);
  for (const Case& c : cases) {
    std::string value = c.value;
    EXPECT_EQ(check(value), c.reason) << "'" << c.value << "'";
  }
}

}  // namespace
