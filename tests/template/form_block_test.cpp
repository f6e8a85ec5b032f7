// The form line of a template: passed over by the question and number readers, read with its
// bubbles in form order, refused when malformed or given twice, and written so that it reads back.
#include "template/form_block.h"

#include <gtest/gtest.h>

#include <sstream>

#include "template/number_columns.h"
#include "template/template_file.h"
#include "tests/template/scrambled_lines.h"

namespace quorvel {
namespace {

const char* kQuestion = R"("xuanze","2","10","12","0","200","60","200","100")";
// The name holds the keyword after a word: a line starting with it would not scramble under the
// default key (the scrambled form of its "g" is a line feed). Three forms: 14 x 11 windows in one
// row at row 52, columns 402, 432, 462.
const char* kForms = R"("version juanxing","3","11","14","52","402","52","432","52","462")";

std::string NumberLine() {
  std::string line = R"("xuehao","10","8","12","1")";
  for (int d = 0; d < 10; ++d) line += ",\"" + std::to_string(100 + 20 * d) + "\",\"300\"";
  return line;
}

using testing::Scrambled;

FormBlockRead Read(const std::string& data) {
  std::istringstream in(data);
  return ReadFormBlockStream(in);
}

TEST(FormBlock, TheQuestionAndNumberReadersPassOverItAndItsReaderTakesIt) {
  const std::string data = Scrambled({kForms, kQuestion, NumberLine()});
  {
    std::istringstream in(data);
    QuestionList questions;
    LineError error;
    ASSERT_TRUE(ReadTemplateStream(questions, in, kQuestionKeyword, &error)) << error.message;
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].optionCount, 2);
  }
  {
    std::istringstream in(data);
    const NumberColumnsRead numbers = ReadNumberColumnsStream(in);
    ASSERT_TRUE(numbers.ok) << numbers.errors[0].message;
    EXPECT_EQ(numbers.columns.size(), 1u);
  }
  const FormBlockRead read = Read(data);
  ASSERT_TRUE(read.ok) << read.errors[0].message;
  ASSERT_TRUE(read.block);
  EXPECT_EQ(read.block->name, "version juanxing");
  EXPECT_EQ(read.block->boxHeight, 11);
  EXPECT_EQ(read.block->boxWidth, 14);
  ASSERT_EQ(read.block->bubbles.size(), 3u);
  for (int f = 0; f < 3; ++f) {
    // Row first, column second, each 2 more than the corner; form A first.
    EXPECT_EQ(read.block->bubbles[static_cast<size_t>(f)].y, 50) << f;
    EXPECT_EQ(read.block->bubbles[static_cast<size_t>(f)].x, 400 + 30 * f) << f;
  }
  // A template without the line has one form, and that is no error; a question line that names
  // the form keyword stays a question line.
  const FormBlockRead none = Read(
      Scrambled({kQuestion, R"("version juanxing xuanze","2","10","12","0","1","2","3","4")"}));
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.block);
}

TEST(FormBlock, BadLinesAndASecondBlockAreNamedByLine) {
  const struct {
    const char* what;
    std::string line;
    const char* message;
  } cases[] = {
      {"one form", R"("version juanxing","1","11","14","52","402")", "option count is 1"},
      {"five forms", R"("version juanxing","5","11","14","1","1","1","2","1","3","1","4","1","5")",
       "option count is 5"},
      {"a pair short", R"("version juanxing","3","11","14","52","402","52","432")", "needs 10"},
      {"a question's extra field", R"("version juanxing","2","11","14","0","52","402","52","432")",
       "needs 8"},
      {"too few fields", R"("version juanxing","2","11")", "3 field(s)"},
      {"no window", R"("version juanxing","2","0","14","52","402","52","432")",
       "both must be 1 or more"},
      {"a second block", kForms, "a second form line (the first is on line 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FormBlockRead read = Read(Scrambled({kQuestion, kForms, c.line}));
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.block);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].line, 3);
    EXPECT_NE(read.errors[0].message.find(c.message), std::string::npos) << read.errors[0].message;
  }
}

TEST(FormBlock, AMissingFileIsAnErrorOfTheWholeFile) {
  const FormBlockRead read = ReadFormBlockFile("/nonexistent/quorvel/form.dat");
  EXPECT_FALSE(read.ok);
  ASSERT_EQ(read.errors.size(), 1u);
  EXPECT_EQ(read.errors[0].line, 0);
}

TEST(FormBlock, WrittenLinesReadBack) {
  for (int forms = kMinForms; forms <= kMaxForms; ++forms) {
    SCOPED_TRACE(forms);
    FormBlock block{"version juanxing", 9, 13, {}};
    for (int f = 0; f < forms; ++f) block.bubbles.push_back({600 + 25 * f, 40 + f, 0});
    const std::optional<std::string> line = FormatFormBlockLine(block);
    ASSERT_TRUE(line);
    const FormBlockRead read = Read(Scrambled({*line}));
    ASSERT_TRUE(read.ok && read.block);
    EXPECT_EQ(read.block->boxHeight, 9);
    EXPECT_EQ(read.block->boxWidth, 13);
    ASSERT_EQ(read.block->bubbles.size(), static_cast<size_t>(forms));
    for (int f = 0; f < forms; ++f) {
      EXPECT_EQ(read.block->bubbles[static_cast<size_t>(f)].x, 600 + 25 * f);
      EXPECT_EQ(read.block->bubbles[static_cast<size_t>(f)].y, 40 + f);
    }
  }
  const FormBlock good{"version juanxing", 9, 13, {{1, 1, 0}, {30, 1, 0}}};
  const struct {
    const char* what;
    FormBlock block;
  } refused[] = {
      {"no keyword", {"form", 9, 13, good.bubbles}},
      {"question keyword", {"juanxing xuanze", 9, 13, good.bubbles}},
      {"number keyword", {"juanxing xuehao", 9, 13, good.bubbles}},
      {"orientation keyword", {"juanxing fangxiang", 9, 13, good.bubbles}},
      {"a comma", {"juanxing,2", 9, 13, good.bubbles}},
      {"one bubble", {"juanxing", 9, 13, {{1, 1, 0}}}},
      {"five bubbles",
       {"juanxing", 9, 13, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}}}},
  };
  for (const auto& r : refused) EXPECT_FALSE(FormatFormBlockLine(r.block)) << r.what;
}

TEST(FormBlock, FormLettersStartAtA) {
  EXPECT_EQ(FormLetter(0), 'A');
  EXPECT_EQ(FormLetter(3), 'D');
}

}  // namespace
}  // namespace quorvel
