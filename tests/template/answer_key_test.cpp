// Answer-key files: what a line may hold, what is refused and where, and applying a key.
#include "template/answer_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/template/comma_locale.h"

namespace quorvel {
namespace {

// ParseAnswerKey's three results in one value.
struct Parsed {
  bool ok = false;
  std::vector<AnswerKeyEntry> entries;
  LineError error;
};

Parsed Parse(std::string_view text) {
  Parsed p;
  p.ok = ParseAnswerKey(text, p.entries, &p.error);
  return p;
}

TEST(AnswerKey, ReadsLettersPointsCommentsAndBlankLines) {
  const Parsed p = Parse(
      "\xEF\xBB\xBF# key for test 3\n"
      "AC 2.0 1.0 0.0\r\n"
      "\n"
      "  b\t1 0.5 0   # trailing comment\n"
      "-\n"
      "- 0 0 0\n"
      "dcba 3 2.25 1");
  ASSERT_TRUE(p.ok) << p.error.message;
  ASSERT_EQ(p.entries.size(), 5u);
  EXPECT_EQ(p.entries[0].keyMask, 0b101);
  EXPECT_EQ(p.entries[0].fullScore, 2.0f);
  EXPECT_EQ(p.entries[0].partialScore, 1.0f);
  EXPECT_EQ(p.entries[0].line, 2);
  EXPECT_EQ(p.entries[1].keyMask, 0b10);
  EXPECT_EQ(p.entries[1].partialScore, 0.5f);
  EXPECT_EQ(p.entries[1].line, 4);
  EXPECT_EQ(p.entries[2].keyMask, 0);
  EXPECT_EQ(p.entries[2].fullScore, 0.0f);
  EXPECT_EQ(p.entries[3].keyMask, 0);
  EXPECT_EQ(p.entries[4].keyMask, 0b1111);
  EXPECT_EQ(p.entries[4].partialScore, 2.25f);
  EXPECT_EQ(p.entries[4].wrongScore, 1.0f);
}

TEST(AnswerKey, EmptyTextHasNoEntries) {
  const Parsed p = Parse("# nothing yet\n\n");
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.entries.empty());
}

TEST(AnswerKey, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* text;
    int64_t line;
    const char* says;
  };
  const Case cases[] = {
      {"A 1 0 0\nE 1 0 0\n", 2, "'E' is not an answer"},
      {"AA 1 0 0\n", 1, "A is given twice"},
      {"A1 1 0 0\n", 1, "'A1' is not an answer"},
      {"A 1 0\n", 1, "found 3 item(s)"},
      {"A\n", 1, "found 1 item(s)"},
      {"A 1 0 0 0\n", 1, "found 5 item(s)"},
      {"- 1\n", 1, "found 2 item(s)"},
      {"A 2,5 1 0\n", 1, "full points '2,5'"},
      {"A 2 x 0\n", 1, "partial points 'x'"},
      {"A 2 1 nan\n", 1, "wrong points 'nan'"},
      {"A inf 1 0\n", 1, "full points 'inf'"},
      {"A 1e3 1 0\n", 1, "full points '1e3'"},
      {"A -1 0 0\n", 1, "negative"},
      {"A +1 0 0\n", 1, "full points '+1'"},
      {"\n\n# c\nB 1 0 0\nC 1 0\n", 5, "found 3 item(s)"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.error.line, c.line) << c.text;
    EXPECT_EQ(p.error.column, 0) << c.text;
    EXPECT_NE(p.error.message.find(c.says), std::string::npos)
        << c.text << " -> " << p.error.message;
  }
}

TEST(AnswerKey, LinesBeforeABadOneStayRead) {
  std::vector<AnswerKeyEntry> entries(1);  // appended to, not replaced
  LineError error;
  EXPECT_FALSE(ParseAnswerKey("A 1 0 0\nB 2 0 0\nx\n", entries, &error));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].keyMask, 0b10);
  EXPECT_EQ(error.line, 3);
  EXPECT_FALSE(ParseAnswerKey("x\n", entries, nullptr));  // no error wanted: none written
}

// Numbers are read with '.' whatever the C locale says, and "2,5" stays refused.
TEST(AnswerKey, PointsDoNotDependOnTheLocale) {
  const test_support::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (install locales-all)";
  const Parsed p = Parse("A 1.5 0.5 0.25\n");
  ASSERT_TRUE(p.ok) << p.error.message;
  EXPECT_EQ(p.entries[0].fullScore, 1.5f);
  EXPECT_EQ(p.entries[0].partialScore, 0.5f);
  EXPECT_EQ(p.entries[0].wrongScore, 0.25f);
  const Parsed refused = Parse("A 2,5 1 0\n");
  EXPECT_FALSE(refused.ok);
}

TEST(AnswerKey, AppliesOnlyAKeyOfTheTemplatesLength) {
  QuestionList list(2);
  list[1].keyMask = 9;
  const Parsed p = Parse("A 2 1 0\nBD 3 1.5 0.5\n");
  ASSERT_TRUE(p.ok);
  std::string error;
  EXPECT_FALSE(ApplyAnswerKey({p.entries[0]}, list, &error));
  EXPECT_NE(error.find("1 answer line(s) but the template has 2"), std::string::npos) << error;
  EXPECT_EQ(list[1].keyMask, 9);  // unchanged
  ASSERT_TRUE(ApplyAnswerKey(p.entries, list, &error));
  EXPECT_EQ(list[0].keyMask, 1);
  EXPECT_EQ(list[1].keyMask, 0b1010);
  EXPECT_EQ(list[1].fullScore, 3.0f);
  EXPECT_EQ(list[1].partialScore, 1.5f);
  EXPECT_EQ(list[1].wrongScore, 0.5f);
}

// A question list's key written as a file (as the answer dialog saves it) reads back as it was,
// odd points and a question without a key included, under a decimal-comma locale too.
TEST(AnswerKey, WrittenKeyReadsBackAsItWas) {
  QuestionList list(4);
  const float points[][3] = {{5.0f, 2.0f, 0.0f}, {0.25f, 0.125f, 1.0f}, {0, 0, 0}, {1.1f, 0.3f, 0}};
  const int32_t masks[] = {2, 0b1101, 0, 0b1111};
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].keyMask = masks[i];
    list[i].fullScore = points[i][0];
    list[i].partialScore = points[i][1];
    list[i].wrongScore = points[i][2];
  }
  const test_support::CommaLocale comma;
  const std::string text = AnswerKeyFileText(AnswerKeyOf(list));
  EXPECT_NE(text.find("\nACD 0.25 0.125 1.0\n- 0.0 0.0 0.0\n"), std::string::npos) << text;
  const Parsed p = Parse(text);
  ASSERT_TRUE(p.ok) << p.error.message;
  QuestionList back(4);
  std::string error;
  ASSERT_TRUE(ApplyAnswerKey(p.entries, back, &error)) << error;
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(back[i].keyMask, list[i].keyMask) << i;
    EXPECT_EQ(back[i].fullScore, list[i].fullScore) << i;
    EXPECT_EQ(back[i].partialScore, list[i].partialScore) << i;
    EXPECT_EQ(back[i].wrongScore, list[i].wrongScore) << i;
  }
}

TEST(AnswerKey, FileErrorsNameTheFileAndLine) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string path = (dir / ("quorvel_key_" + std::to_string(::getpid()) + ".txt")).string();
  std::ofstream(path) << "A 1 0 0\nQ 1 0 0\n";
  QuestionList list(2);
  std::string error;
  EXPECT_FALSE(ApplyAnswerKeyFile(path, list, &error));
  EXPECT_EQ(error.rfind(path + ":2: ", 0), 0u) << error;
  std::filesystem::remove(path);
  EXPECT_FALSE(ApplyAnswerKeyFile(path, list, &error));
  EXPECT_NE(error.find(path + ": cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvel
