// Runs the quorvel-template program as a user would and checks its output and exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "template/template_file.h"
#include "tests/template/program_run.h"

namespace {

namespace fs = std::filesystem;

using ToolRun = quorvel::test_support::ProgramRun;

ToolRun RunTool(const std::string& args) {
  return quorvel::test_support::RunProgram(std::string(QUORVEL_TEMPLATE_TOOL) + " " + args);
}

class TemplateTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(TemplateTool, EncodeThenCheckListsEveryQuestion) {
  const std::string plain =
      Write("plain.txt",
            "Sheet A\n"
            R"("xuanze","4","20","24","0","100","60","100","100","100","140","100","180")"
            "\n"
            R"("xuanze","2","10","12","0","200","60","200","100")"
            "\n");
  const std::string dat = Path("sheet.jpg.dat");
  ASSERT_EQ(RunTool("encode " + plain + " " + dat).code, 0);
  const ToolRun check = RunTool("check " + dat);
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("1: name \"xuanze\", 4 options, window 24x20"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("A(58,98) B(98,98) C(138,98) D(178,98)"), std::string::npos);
  EXPECT_NE(check.out.find("2: name \"xuanze\", 2 options, window 12x10"), std::string::npos);
  EXPECT_NE(check.out.find("2 question(s)"), std::string::npos);

  const ToolRun decode = RunTool("decode " + dat);
  EXPECT_EQ(decode.code, 0);
  std::ifstream in(plain, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(decode.out, ss.str());
}

// What check, decode and --help print is lost on a full disk: the program says so and exits 1.
TEST_F(TemplateTool, StandardOutputOnAFullDiskIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string plain = Write("plain.txt",
                                  "Sheet A\n"
                                  R"("xuanze","2","10","12","0","200","60","200","100")"
                                  "\n");
  const std::string dat = Path("sheet.jpg.dat");
  ASSERT_EQ(RunTool("encode " + plain + " " + dat).code, 0);
  for (const std::string& args : {"check " + dat, "decode " + dat, std::string("--help")}) {
    // The subshell's standard error reaches the test; its standard output goes to /dev/full.
    const ToolRun r = quorvel::test_support::RunProgram("(" + std::string(QUORVEL_TEMPLATE_TOOL) +
                                                        " " + args + " >/dev/full)");
    EXPECT_EQ(r.code, 1) << args;
    EXPECT_EQ(r.out, "quorvel-template: cannot write standard output: No space left on device\n")
        << args;
  }
}

TEST_F(TemplateTool, CheckNamesTheMalformedLine) {
  const std::string plain = Write("bad.txt",
                                  "title\n"
                                  R"("xuanze","1","20","24","0","100","60")"
                                  "\n"
                                  R"("xuanze","3","20","24","0","100","60")"
                                  "\n");
  const std::string dat = Path("bad.jpg.dat");
  ASSERT_EQ(RunTool("encode " + plain + " " + dat).code, 0);
  const ToolRun check = RunTool("check " + dat);
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("1: name \"xuanze\", 1 options"), std::string::npos) << check.out;
  EXPECT_NE(
      check.out.find(dat + ":3: malformed question line (3 option(s) need 5 + 2 x 3 = 11 fields "
                           "(a row and a column per option), but it has 7): "
                           R"("xuanze","3","20","24","0","100","60")"
                           "\n"),
      std::string::npos)
      << check.out;
}

// Student-number lines survive encode and decode byte for byte, and check lists them by digit.
TEST_F(TemplateTool, NumberColumnsRoundTripAndAreListed) {
  auto numberLine = [](int position, int column) {
    std::string line = "\"xuehao" + std::to_string(position) + "\",\"10\",\"6\",\"9\",\"" +
                       std::to_string(position) + "\"";
    for (int d = 0; d < 10; ++d) {
      line += ",\"" + std::to_string(100 + 12 * d) + "\",\"" + std::to_string(column) + "\"";
    }
    return line + "\n";
  };
  const std::string text = "Sheet\n" + numberLine(2, 80) +
                           R"("xuanze","2","10","12","0","200","60","200","100")"
                           "\n" +
                           numberLine(1, 60);
  const std::string plain = Write("plain.txt", text);
  const std::string dat = Path("id.jpg.dat");
  ASSERT_EQ(RunTool("encode " + plain + " " + dat).code, 0);
  const ToolRun decode = RunTool("decode " + dat);
  EXPECT_EQ(decode.code, 0);
  EXPECT_EQ(decode.out, text);

  const ToolRun check = RunTool("check " + dat);
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("1: name \"xuanze\", 2 options"), std::string::npos) << check.out;
  // Leftmost digit first, whatever the order of the lines.
  EXPECT_NE(check.out.find("digit 1: name \"xuehao1\", window 9x6 (width x height), corners "
                           "0(58,98) 1(58,110) 2(58,122)"),
            std::string::npos)
      << check.out;
  EXPECT_LT(check.out.find("digit 1:"), check.out.find("digit 2: name \"xuehao2\""));
  EXPECT_NE(check.out.find("9(78,206)\n"), std::string::npos) << check.out;
  EXPECT_NE(
      check.out.find(dat + ": 1 question(s), 2 student-number digit(s), file read completely"),
      std::string::npos)
      << check.out;

  // A bad number line is named by its line, and the file is refused.
  const std::string bad = Write("bad.txt", text + R"("xuehao","10","6","9","3","100","60")"
                                                  "\n");
  ASSERT_EQ(RunTool("encode " + bad + " " + Path("bad.jpg.dat")).code, 0);
  const ToolRun refused = RunTool("check " + Path("bad.jpg.dat"));
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find(Path("bad.jpg.dat") + ":5: malformed number line (it has 7 field(s)"),
            std::string::npos)
      << refused.out;
}

TEST_F(TemplateTool, CheckListsTheOrientationMarkAndRefusesASecondOne) {
  const std::string text = R"("xuanze","2","10","12","0","200","60","200","100")"
                           "\n"
                           R"("fangxiang","1","9","8","0","40","600")"
                           "\n"
                           R"("daozhi","1","107","0")"
                           "\n";
  const std::string dat = Path("mark.jpg.dat");
  ASSERT_EQ(RunTool("encode " + Write("mark.txt", text) + " " + dat).code, 0);
  const ToolRun check = RunTool("check " + dat);
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("orientation mark: name \"fangxiang\", window 8x9 (width x height), "
                           "corner (598,38)\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("turned shift: 107 x 0 hundredths of a pixel (rows x columns)\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(dat + ": 1 question(s), an orientation mark, file read completely"),
            std::string::npos)
      << check.out;
  const std::string twice = Path("twice.jpg.dat");
  ASSERT_EQ(RunTool("encode " +
                    Write("twice.txt", text + R"("fangxiang","1","9","8","0","40","20")"
                                              "\n") +
                    " " + twice)
                .code,
            0);
  const ToolRun refused = RunTool("check " + twice);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find(twice + ":4: a second orientation line (the first is on line 2)"),
            std::string::npos)
      << refused.out;
}

TEST_F(TemplateTool, CheckListsTheFormBlockAndRefusesABadOne) {
  const std::string text = R"("xuanze","2","10","12","0","200","60","200","100")"
                           "\n"
                           R"("version juanxing","3","5","10","302","500","302","524","302","548")"
                           "\n";
  const std::string dat = Path("forms.jpg.dat");
  ASSERT_EQ(RunTool("encode " + Write("forms.txt", text) + " " + dat).code, 0);
  const ToolRun check = RunTool("check " + dat);
  EXPECT_EQ(check.code, 0) << check.out;
  EXPECT_NE(check.out.find("form block: name \"version juanxing\", window 10x5 (width x height), "
                           "corners A(498,300) B(522,300) C(546,300)\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(dat + ": 1 question(s), a form block of 3 forms, file read completely"),
            std::string::npos)
      << check.out;
  const std::string bad = Path("bad.jpg.dat");
  ASSERT_EQ(RunTool("encode " +
                    Write("bad.txt", text + R"("version juanxing","2","5","10","1","2")"
                                            "\n") +
                    " " + bad)
                .code,
            0);
  const ToolRun refused = RunTool("check " + bad);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find(bad + ":3: malformed form line"), std::string::npos) << refused.out;
}

// A byte that would scramble to a line end is named by line and column, as a compiler would.
TEST_F(TemplateTool, EncodeNamesTheByteThatCannotBeStored) {
  // The tool's key is the build's; find a byte that turns into LF under its third key letter.
  std::string line = "ab";
  line += static_cast<char>(quorvel::TemplateKey()[2] ^ '\n');
  const std::string plain = Write("plain.txt", "fine\n" + line + "\n");
  const ToolRun r = RunTool("encode " + plain + " " + Path("out.dat"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, plain +
                       ":2:3: this byte scrambles to a line end and cannot be stored; change "
                       "the text there\n");
  EXPECT_FALSE(fs::exists(Path("out.dat")));
}

TEST_F(TemplateTool, ErrorsAndUsage) {
  struct Case {
    std::string args;
    int code;
    std::string says;
  } cases[] = {
      {"--help", 0, "usage: quorvel-template encode"},
      {"", 2, "usage:"},
      {"frobnicate x", 2, "usage:"},
      {"encode only-one-arg", 2, "usage:"},
      {"check", 2, "usage:"},
      {"check /nonexistent/x.dat", 1,
       "/nonexistent/x.dat: cannot open the template file: No such file or directory"},
      {"decode /nonexistent/x.dat", 1, "cannot read"},
      {"encode /nonexistent/p.txt /tmp/never-written.dat", 1, "cannot read"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
  EXPECT_FALSE(fs::exists("/tmp/never-written.dat"));
}

}  // namespace
