// The roster CSV as spreadsheet programs save it, the errors a teacher sees, and the import.
#include <gtest/gtest.h>

#include "results/roster.h"
#include "tests/results/test_book.h"

namespace quorvel::results {
namespace {

using testing::BookTest;

constexpr const char* kBom = "\xEF\xBB\xBF";

struct GoodCase {
  const char* name;
  std::string text;
  std::vector<RosterEntry> expected;  // number, name, class, line, form
};

void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.name;
}

class RosterGoodTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(RosterGoodTest, ReadsEveryStudent) {
  const RosterParse parse = ParseRoster(GetParam().text);
  ASSERT_TRUE(parse.ok) << RosterErrorText("roster.csv", parse.errors);
  ASSERT_EQ(parse.entries.size(), GetParam().expected.size());
  for (size_t i = 0; i < parse.entries.size(); ++i) {
    const RosterEntry& got = parse.entries[i];
    const RosterEntry& want = GetParam().expected[i];
    EXPECT_EQ(got.number, want.number) << i;
    EXPECT_EQ(got.name, want.name) << i;
    EXPECT_EQ(got.className, want.className) << i;
    EXPECT_EQ(got.line, want.line) << i;
    EXPECT_EQ(got.form, want.form) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RosterGoodTest,
    ::testing::Values(
        GoodCase{"WithBomAndClass",
                 std::string(kBom) + "id,name,class\r\n1001,张三,一班\r\n1002,李四,二班\r\n",
                 {{"1001", "张三", "一班", 2}, {"1002", "李四", "二班", 3}}},
        GoodCase{"NoBomNoClass", "id,name\n7,Wang Wu\n", {{"7", "Wang Wu", "", 2}}},
        GoodCase{"ChineseHeaderAnyCase", "学号,姓名,班级\n1,甲,A\n", {{"1", "甲", "A", 2}}},
        GoodCase{"HeaderInCapitals", "ID,Name\n1,X\n", {{"1", "X", "", 2}}},
        // Quoted fields: a comma and a doubled quote inside, spaces around fields dropped.
        GoodCase{"Quoted",
                 "id,name\n 5 , \"Li, \"\"Tiger\"\" Ming\" \n",
                 {{"5", "Li, \"Tiger\" Ming", "", 2}}},
        // Old spreadsheet programs end lines with CR alone; blank lines and a line of empty
        // fields (an empty spreadsheet row) are skipped; line numbers stay the file's.
        GoodCase{"CrLinesBlankRows",
                 "id,name,class\r\r1,A,\r,,\r2,B,x",
                 {{"1", "A", "", 3}, {"2", "B", "x", 5}}},
        // Trailing empty fields, as a spreadsheet writes for wider rows elsewhere.
        GoodCase{"TrailingEmptyFields", "id,name,,\n1,A,,\n", {{"1", "A", "", 2}}},
        // The version of the exam each student gets, after the class or without one.
        GoodCase{"FormAfterClass",
                 "id,name,class,form\n1,A,一班,B\n2,C,一班,\n",
                 {{"1", "A", "一班", 2, "B"}, {"2", "C", "一班", 3, ""}}},
        GoodCase{"FormWithoutClass", "学号,姓名,卷型\n1,甲,A\n", {{"1", "甲", "", 2, "A"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::string text;
  std::vector<std::pair<int64_t, std::string>> errors;  // line, part of the message
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class RosterBadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(RosterBadTest, NamesEveryBadLine) {
  const RosterParse parse = ParseRoster(GetParam().text);
  EXPECT_FALSE(parse.ok);
  ASSERT_EQ(parse.errors.size(), GetParam().errors.size())
      << RosterErrorText("roster.csv", parse.errors);
  for (size_t i = 0; i < parse.errors.size(); ++i) {
    EXPECT_EQ(parse.errors[i].line, GetParam().errors[i].first) << i;
    EXPECT_NE(parse.errors[i].message.find(GetParam().errors[i].second), std::string::npos)
        << parse.errors[i].message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RosterBadTest,
    ::testing::Values(
        BadCase{"Empty", "", {{1, "file is empty"}}},
        BadCase{"NoHeader", "1001,张三\n", {{1, "header id,name"}}},
        BadCase{"WrongHeader", "number,name\n1,A\n", {{1, "header id,name"}}},
        BadCase{"Several",
                "id,name\n1,A\n,B\n2,\n1,C\n3,D,E\n4?,F\n",
                {{3, "number (id) is empty"},
                 {4, "name of student 2 is empty"},
                 {5, "given before, on line 2"},
                 {6, "expected 2 fields (id,name), found 3"},
                 {7, "holds a '?'"}}},
        BadCase{"FormBeforeClass", "id,name,form,class\n1,A,B,x\n", {{1, "header id,name"}}},
        BadCase{"FormLineTooLong",
                "id,name,form\n1,A,B,x\n",
                {{2, "expected 3 fields (id,name,form), found 4"}}},
        BadCase{"UnclosedQuote", "id,name\n1,\"Li\n2,B\n", {{2, "not closed"}}},
        BadCase{"QuoteInsideField", "id,name\n1,Li \"M\"\n", {{2, "quote inside an unquoted"}}},
        // Saved by a Chinese spreadsheet program in GBK: 张 is D5 C5.
        BadCase{"Gbk", "id,name\n1,A\n2,\xD5\xC5\n", {{3, "not UTF-8"}}},
        BadCase{"Utf8Overlong", "id,name\n1,\xC0\xAF\n", {{2, "not UTF-8"}}},
        BadCase{"Utf8Surrogate", "id,name\n1,\xED\xA0\x80\n", {{2, "not UTF-8"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RosterErrors, StopCountingAtTheLimitAndSaySo) {
  std::string text = "id,name\n";
  for (size_t i = 0; i < kMaxRosterErrors + 5; ++i) text += ",nameless\n";
  const RosterParse parse = ParseRoster(text);
  EXPECT_EQ(parse.errors.size(), kMaxRosterErrors);
  const std::string shown = RosterErrorText("class.csv", parse.errors);
  EXPECT_NE(shown.find("class.csv:2: the student number (id) is empty\n"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("only the first 20 problems"), std::string::npos) << shown;
}

TEST_F(BookTest, ImportAddsNewStudentsAndUpdatesKnownOnes) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  const std::string file = (Dir() / "class.csv").string();
  testing::WriteFile(file, std::string(kBom) + "id,name,class\n1,张三,一班\n2,李四,一班\n");
  RosterImport result;
  RosterFailure failure;
  std::string error;
  ASSERT_TRUE(ImportRosterFile(*book, file, result, failure, &error)) << error;
  EXPECT_EQ(result.added, 2);
  testing::WriteFile(file, "id,name,class\n1,张三,一班\n2,李四,二班\n3,王五,二班\n");
  ASSERT_TRUE(ImportRosterFile(*book, file, result, failure, &error)) << error;
  EXPECT_EQ(result.added, 1);
  EXPECT_EQ(result.updated, 1);
  EXPECT_EQ(result.unchanged, 1);

  // A file with an error imports nothing at all.
  testing::WriteFile(file, "id,name\n9,New\n,Nameless\n");
  EXPECT_FALSE(ImportRosterFile(*book, file, result, failure, &error));
  EXPECT_EQ(failure, RosterFailure::kBadFile);
  EXPECT_NE(error.find(file + ":3: "), std::string::npos) << error;
  std::vector<RosterEntry> roster;
  ASSERT_TRUE(ListRoster(*book, roster, &error)) << error;
  ASSERT_EQ(roster.size(), 3u);
  EXPECT_EQ(roster[1].className, "二班");
  EXPECT_EQ(roster[2].name, "王五");

  EXPECT_FALSE(ImportRosterFile(*book, (Dir() / "none.csv").string(), result, failure, &error));
  EXPECT_EQ(failure, RosterFailure::kBadFile);
  EXPECT_NE(error.find("cannot read the roster file"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvel::results
