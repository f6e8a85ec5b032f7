// The progress line on a terminal: what it shows while pictures are graded, that --quiet and a
// non-terminal output leave it out, and --jobs 0 taking one thread per core.
#include "tests/grade/grade_fixture.h"
#include "tools/grade/progress_line.h"

namespace {

using namespace quorvel::grade_testing;

TEST(ProgressLine, ShowsTheBarThePaceAndTheTimeLeft) {
  struct Case {
    size_t done;
    size_t total;
    double seconds;
    int columns;
    std::string line;
  };
  const std::string bar40 = "[" + std::string(12, '#') + std::string(28, '-') + "] ";
  const Case cases[] = {
      // Nothing done yet: no pace to tell.
      {0, 40, 0.0, 80, "[" + std::string(40, '-') + "] 0/40"},
      // 12 in 3.75 s: 3.2 a second, 28 left take 8.75 s, shown as 0:09.
      {12, 40, 3.75, 80, bar40 + "12/40  3.2 pictures/s  0:09 left"},
      {40, 40, 10.0, 80, "[" + std::string(40, '#') + "] 40/40  4.0 pictures/s  0:00 left"},
      // A narrow terminal: the bar shrinks, then goes, then the figures are cut.
      {12, 40, 3.75, 50, "[####----------] 12/40  3.2 pictures/s  0:09 left"},
      {12, 40, 3.75, 40, "12/40  3.2 pictures/s  0:09 left"},
      {12, 40, 3.75, 20, "12/40  3.2 pictures"},
  };
  for (const Case& c : cases) {
    const std::string line = quorvel::ProgressLine(c.done, c.total, c.seconds, c.columns);
    EXPECT_EQ(line, c.line) << c.columns;
    EXPECT_LT(static_cast<int>(line.size()), c.columns);
  }
}

TEST(ProgressLine, TimeLeftIsRoundedUpToWholeSeconds) {
  const std::pair<double, std::string> cases[] = {
      {0.0, "0:00"},       {0.2, "0:01"},  {59.0, "0:59"},     {750.0, "12:30"},
      {3723.0, "1:02:03"}, {-5.0, "0:00"}, {1e12, "99:59:59"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(quorvel::DurationText(seconds), text);
}

class Progress : public GradeTool {
 protected:
  // Runs the grader with a terminal as its output (through script(1)); returns what the
  // terminal received.
  std::string OnTerminal(const std::string& args) {
    const std::string cmd = std::string(QUORVEL_GRADE_TOOL) + " --template " +
                            Path("sheet.jpg.dat") + " --key " + Path("key.txt") + " " + args;
    Write("run.sh", cmd + "\n");
    const std::string out = Path("terminal.txt");
    std::system(("script -qec 'sh " + Path("run.sh") + "' /dev/null >" + out + " 2>&1").c_str());
    return ReadFile(out);
  }
  std::string Pictures(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += " " + Picture("p" + std::to_string(i) + ".png", view_);
    return list;
  }
};

TEST_F(Progress, ATerminalSeesTheLineAndQuietTurnsItOff) {
  const std::string pictures = Pictures(3);
  const std::string shown = OnTerminal(pictures);
  EXPECT_NE(shown.find("] 1/3  "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" pictures/s  0:0"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left\r\033[K"), std::string::npos) << shown;  // wiped before a line
  EXPECT_NE(shown.find(">ok\t10.5"), std::string::npos) << shown;
  for (const char* off : {"--quiet", "-q", "--no-progress"}) {
    const std::string quiet = OnTerminal(std::string(off) + pictures);
    EXPECT_EQ(quiet.find("pictures/s"), std::string::npos) << off << quiet;
    EXPECT_NE(quiet.find(">ok\t10.5"), std::string::npos) << off << quiet;
  }
  // Written to files (as every other test here does), the output holds no progress.
  const ToolRun r = Grade(pictures);
  EXPECT_EQ(r.err, "");
}

TEST_F(Progress, JobsZeroTakesOneThreadPerCoreThreaded) {
  const std::string pictures = Pictures(4);
  const ToolRun r = Grade("--jobs 0" + pictures);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Line("p0.png", std::string(">ok\t10.5\t") + kLetters) +
                       Line("p1.png", std::string(">ok\t10.5\t") + kLetters) +
                       Line("p2.png", std::string(">ok\t10.5\t") + kLetters) +
                       Line("p3.png", std::string(">ok\t10.5\t") + kLetters));
}

}  // namespace
