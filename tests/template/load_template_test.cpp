// Loading a template in one go: the questions and every block beside them from one reading of the
// file, a block with a bad line left out and its line named, in the order the tools report them.
#include "template/load_template.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "template/template_file.h"
#include "tests/template/scrambled_lines.h"

namespace quorvel {
namespace {

using testing::Scrambled;

const char* kQuestion = R"("xuanze","2","10","12","0","200","60","200","100")";
const char* kForms = R"("version juanxing","2","11","14","52","402","52","432")";
const char* kMark = R"("fangxiang","1","9","8","0","40","600")";
const char* kShift = R"("daozhi","1","120","0")";

std::string NumberLine(int position) {
  std::string line = "\"xuehao\",\"10\",\"8\",\"12\",\"" + std::to_string(position) + "\"";
  for (int d = 0; d < 10; ++d) {
    line +=
        ",\"" + std::to_string(100 + 20 * d) + "\",\"" + std::to_string(300 + 30 * position) + "\"";
  }
  return line;
}

TEST(LoadTemplate, EveryBlockComesFromOneReading) {
  const TemplateLoad load = LoadTemplateBytes(
      Scrambled({kQuestion, NumberLine(1), kForms, kQuestion, kMark, kShift, NumberLine(2)}));
  EXPECT_TRUE(load.ok());
  EXPECT_EQ(load.questions.size(), 2u);
  EXPECT_EQ(load.extras.numberColumns.size(), 2u);
  ASSERT_TRUE(load.extras.orientationMark);
  EXPECT_EQ(load.extras.orientationMark->x, 598);
  EXPECT_EQ(load.extras.turnedShift.rows, 120);
  ASSERT_TRUE(load.extras.formBlock);
  EXPECT_EQ(load.extras.formBlock->bubbles.size(), 2u);
  // The questions are the question reader's.
  QuestionList alone;
  std::istringstream in(Scrambled({kQuestion, NumberLine(1), kForms, kQuestion}));
  ASSERT_TRUE(ReadTemplateStream(alone, in, kQuestionKeyword, nullptr));
  ASSERT_EQ(alone.size(), load.questions.size());
  EXPECT_EQ(alone[1].bubbles[1].x, load.questions[1].bubbles[1].x);
}

TEST(LoadTemplate, ABlockWithABadLineIsLeftOutAndTheLineNamed) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    bool questionsOk;
    size_t questions;
    bool numbers, mark, forms;  // which blocks are loaded
    std::vector<int64_t> errorLines;
  } cases[] = {
      {"bad number line",
       {kQuestion, R"("xuehao","10","8")", kMark, kForms},
       true,
       1,
       false,
       true,
       true,
       {2}},
      {"bad form line",
       {kQuestion, NumberLine(1), R"("version juanxing","5","1","1")", kMark},
       true,
       1,
       true,
       true,
       false,
       {3}},
      {"two form lines and a bad mark",
       {kQuestion, kForms, R"("fangxiang","2")", kForms},
       true,
       1,
       false,
       false,
       false,
       {3, 4}},
      // The questions before the bad one stay, as the question reader leaves them.
      {"bad question line",
       {kQuestion, R"("xuanze","2","10")", kQuestion, kForms},
       false,
       1,
       false,
       false,
       true,
       {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TemplateLoad load = LoadTemplateBytes(Scrambled(c.lines));
    EXPECT_FALSE(load.ok());
    EXPECT_EQ(load.questionsOk, c.questionsOk);
    EXPECT_EQ(load.questions.size(), c.questions);
    EXPECT_EQ(!load.extras.numberColumns.empty(), c.numbers);
    EXPECT_EQ(load.extras.orientationMark.has_value(), c.mark);
    EXPECT_EQ(load.extras.formBlock.has_value(), c.forms);
    std::vector<int64_t> lines;
    for (const LineError& e : load.errors) lines.push_back(e.line);
    EXPECT_EQ(lines, c.errorLines);
  }
}

TEST(LoadTemplate, AFileThatCannotBeOpenedIsOneErrorAtLineZero) {
  const TemplateLoad missing = LoadTemplate("/nonexistent/quorvel/t.jpg.dat");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.questionsOk);
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_EQ(missing.errors[0].line, 0);
  EXPECT_EQ(missing.errors[0].message, "cannot open the template file: No such file or directory");

  const std::string path = ::testing::TempDir() + "load_" + std::to_string(::getpid()) + ".dat";
  std::ofstream(path, std::ios::binary) << Scrambled({kQuestion, kForms});
  const TemplateLoad file = LoadTemplate(path);
  std::remove(path.c_str());
  EXPECT_TRUE(file.ok());
  EXPECT_EQ(file.questions.size(), 1u);
  EXPECT_TRUE(file.extras.formBlock);
}

}  // namespace
}  // namespace quorvel
