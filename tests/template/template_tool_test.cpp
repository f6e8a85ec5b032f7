// Runs the quorvel-template program as a user would and checks its output and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code;
  std::string out;  // stdout and stderr together
};

ToolRun RunTool(const std::string& args) {
  const std::string cmd = std::string(QUORVEL_TEMPLATE_TOOL) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ToolRun r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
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
  EXPECT_NE(check.out.find(dat + ":3: malformed question line"), std::string::npos) << check.out;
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
      {"check /nonexistent/x.dat", 1, "cannot be opened"},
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
