// The student-number lines of a template: read beside the questions without changing them, bad
// lines named by their line number, and written so that they read back.
#include "template/number_columns.h"

#include <gtest/gtest.h>

#include <sstream>

#include "template/template_file.h"
#include "tests/template/scrambled_lines.h"

namespace quorvel {
namespace {

// A number line for the digit column at `position`: 12 x 8 windows, digit d at row 100 + 20 d,
// column 300 + 30 (position - 1).
std::string NumberLine(int position, const std::string& name = "xuehao") {
  std::string line = "\"" + name + "\",\"10\",\"8\",\"12\",\"" + std::to_string(position) + "\"";
  for (int d = 0; d < 10; ++d) {
    line += ",\"" + std::to_string(100 + 20 * d) + "\",\"" +
            std::to_string(300 + 30 * (position - 1)) + "\"";
  }
  return line;
}

const char* kQuestionA =
    R"("xuanze","4","20","24","0","100","60","100","100","100","140","100","180")";
const char* kQuestionB = R"("xuanze","2","10","12","0","200","60","200","100")";

using testing::Scrambled;

QuestionList Questions(const std::string& data) {
  std::istringstream in(data);
  QuestionList list;
  LineError error;
  EXPECT_TRUE(ReadTemplateStream(list, in, kQuestionKeyword, &error)) << error.message;
  return list;
}

NumberColumnsRead Numbers(const std::string& data) {
  std::istringstream in(data);
  return ReadNumberColumnsStream(in);
}

void ExpectSameQuestions(const QuestionList& a, const QuestionList& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(FormatQuestionLine(a[i]), FormatQuestionLine(b[i])) << i;
  }
}

TEST(NumberColumns, TheQuestionReaderPassesOverThemAndTheNumberReaderTakesThem) {
  const std::string plainOnly = Scrambled({"Sheet", kQuestionA, kQuestionB});
  // The number lines between and after the questions, out of position order.
  const std::string withNumber = Scrambled(
      {"Sheet", NumberLine(2), kQuestionA, NumberLine(1), kQuestionB, NumberLine(3, "xuehao3")});
  ExpectSameQuestions(Questions(withNumber), Questions(plainOnly));
  ASSERT_EQ(Questions(withNumber).size(), 2u);

  const NumberColumnsRead read = Numbers(withNumber);
  ASSERT_TRUE(read.ok) << (read.errors.empty() ? "" : read.errors[0].message);
  ASSERT_EQ(read.columns.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const NumberColumn& c = read.columns[static_cast<size_t>(i)];
    EXPECT_EQ(c.position, i + 1);  // sorted leftmost first
    EXPECT_EQ(c.boxHeight, 8);
    EXPECT_EQ(c.boxWidth, 12);
    ASSERT_EQ(c.bubbles.size(), 10u);
    // Row first, column second, each 2 more than the window's corner.
    EXPECT_EQ(c.bubbles[0].x, 298 + 30 * i);
    EXPECT_EQ(c.bubbles[0].y, 98);
    EXPECT_EQ(c.bubbles[9].y, 98 + 180);
  }
  EXPECT_EQ(read.columns[2].name, "xuehao3");

  // A template without number lines reads with no columns, and a question line is never a
  // number line, even when its name holds the number keyword.
  EXPECT_TRUE(Numbers(plainOnly).ok);
  EXPECT_TRUE(Numbers(plainOnly).columns.empty());
  const NumberColumnsRead mixed =
      Numbers(Scrambled({R"("xuanze xuehao","2","10","12","0","200","60","200","100")"}));
  EXPECT_TRUE(mixed.ok);
  EXPECT_TRUE(mixed.columns.empty());
}

TEST(NumberColumns, BadLinesAreNamedByTheirLineNumbers) {
  struct Case {
    const char* what;
    std::string line;
    const char* message;  // part of the error's text
  } cases[] = {
      {"too few fields", R"("xuehao","10","8","12","1","100","300")", "needs 25"},
      {"nine digits",
       [] {
         std::string l = NumberLine(1);
         return l.replace(l.find("\"10\""), 4, "\"9\"");
       }(),
       "option count is 9"},
      {"no window height",
       [] {
         std::string l = NumberLine(1);
         return l.replace(l.find("\"8\""), 3, "\"0\"");
       }(),
       "both must be 1 or more"},
      {"position 0", NumberLine(0), "digit position is 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Line 3 is bad; the good column on line 2 does not hide it.
    const NumberColumnsRead read = Numbers(Scrambled({kQuestionA, NumberLine(1), c.line}));
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.columns.empty());
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].line, 3);
    EXPECT_NE(read.errors[0].message.find(c.message), std::string::npos) << read.errors[0].message;
  }
}

TEST(NumberColumns, PositionsRunFromOneWithoutGapsOrRepeats) {
  // Every bad line is reported, in line order.
  const NumberColumnsRead twice = Numbers(
      Scrambled({NumberLine(1), NumberLine(2), "", NumberLine(2), NumberLine(9, "xuehao9")}));
  EXPECT_FALSE(twice.ok);
  ASSERT_EQ(twice.errors.size(), 2u);
  EXPECT_EQ(twice.errors[0].line, 4);
  EXPECT_NE(twice.errors[0].message.find("given twice (first on line 2)"), std::string::npos)
      << twice.errors[0].message;
  EXPECT_EQ(twice.errors[1].line, 5);
  EXPECT_NE(twice.errors[1].message.find("position 3 is missing"), std::string::npos)
      << twice.errors[1].message;
  // Without the line that starts at position 1, the first column leaves the gap.
  const NumberColumnsRead noFirst = Numbers(Scrambled({NumberLine(2), NumberLine(3)}));
  ASSERT_EQ(noFirst.errors.size(), 1u);
  EXPECT_EQ(noFirst.errors[0].line, 1);
}

TEST(NumberColumns, AFileThatCannotBeOpenedIsReportedAtLineZero) {
  const NumberColumnsRead missing = ReadNumberColumnsFile("/nonexistent/quorvel.jpg.dat");
  EXPECT_FALSE(missing.ok);
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_EQ(missing.errors[0].line, 0);
}

TEST(NumberColumns, WrittenLinesReadBack) {
  NumberColumn c;
  c.name = "xuehao1";
  c.boxHeight = 5;
  c.boxWidth = 9;
  c.position = 1;
  for (int d = 0; d < 10; ++d) c.bubbles.push_back({40 + d, 200 + 12 * d, 0});
  const std::optional<std::string> line = FormatNumberColumnLine(c);
  ASSERT_TRUE(line);
  const NumberColumnsRead read = Numbers(Scrambled({kQuestionA, *line}));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.columns.size(), 1u);
  EXPECT_EQ(read.columns[0].name, c.name);
  EXPECT_EQ(read.columns[0].boxHeight, c.boxHeight);
  EXPECT_EQ(read.columns[0].boxWidth, c.boxWidth);
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(read.columns[0].bubbles[d].x, c.bubbles[d].x) << d;
    EXPECT_EQ(read.columns[0].bubbles[d].y, c.bubbles[d].y) << d;
  }
  // Columns that would not read back as number lines are not written.
  const struct {
    const char* what;
    std::string name;
  } unwritable[] = {{"no keyword", "digit1"},
                    {"question keyword", "xuehao xuanze"},
                    {"comma", "xuehao,1"},
                    {"quote", "xuehao\"1"}};
  for (const auto& u : unwritable) {
    NumberColumn bad = c;
    bad.name = u.name;
    EXPECT_FALSE(FormatNumberColumnLine(bad)) << u.what;
  }
  NumberColumn nine = c;
  nine.bubbles.pop_back();
  EXPECT_FALSE(FormatNumberColumnLine(nine));
}

}  // namespace
}  // namespace quorvel
