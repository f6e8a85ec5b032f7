// Answer lists as typed on the command line, and the answer-key file written from them.
#include <gtest/gtest.h>

#include "template/answer_key.h"
#include "template/answer_key_text.h"
#include "tests/template/comma_locale.h"

namespace quorvel {
namespace {

TEST(AnswerList, ReadsBothFormsAndRefusesBadEntries) {
  struct Case {
    const char* text;
    int questions;
    int options;
    bool ok;
    std::vector<int> masks;
  };
  const Case cases[] = {
      {"A,C,BD,-", 4, 4, true, {1, 4, 10, 0}},
      {"acdb", 4, 4, true, {1, 4, 8, 2}},
      {"A, ,DB ,c", 4, 4, true, {1, 0, 10, 4}},
      {"AB", 2, 2, true, {1, 2}},
      {"A,B", 3, 4, false, {}},   // too few entries
      {"ABCD", 4, 3, false, {}},  // D on a three-option sheet
      {"A,B1", 2, 4, false, {}},
      {"", 1, 4, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> masks;
    std::string error;
    EXPECT_EQ(ParseAnswerList(c.text, c.questions, c.options, masks, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(masks, c.masks) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST(AnswerList, PointsTakeOneToThreeNonNegativeNumbers) {
  QuestionPoints p;
  EXPECT_TRUE(ParsePointsList("2", p, nullptr));
  EXPECT_EQ(p.full, 2.0f);
  EXPECT_EQ(p.partial, 0.0f);
  EXPECT_TRUE(ParsePointsList("2.5, 1,0.5", p, nullptr));
  EXPECT_EQ(p.full, 2.5f);
  EXPECT_EQ(p.partial, 1.0f);
  EXPECT_EQ(p.wrong, 0.5f);
  EXPECT_TRUE(ParsePointsList("+1e1,-0", p, nullptr));  // as strtod reads them
  EXPECT_EQ(p.full, 10.0f);
  EXPECT_EQ(p.partial, 0.0f);
  EXPECT_FALSE(ParsePointsList("1,2,3,4", p, nullptr));
  for (const char* bad : {"", "x", "1,-1", "1,,2", "inf", "1e39", "1.5.2"}) {
    QuestionPoints q;
    std::string error;
    EXPECT_FALSE(ParsePointsList(bad, q, &error)) << bad;
    EXPECT_NE(error.find("is not a number of points"), std::string::npos) << bad << ": " << error;
  }
}

TEST(AnswerList, KeyFileHasOneLinePerQuestionAfterItsComments) {
  EXPECT_EQ(AnswerKeyText({1, 10, 0}, QuestionPoints{2.0f, 1.0f, 0.0f}),
            "# Answer key: one line per question in template order.\n"
            "# answer letters (- for none), full points, partial points, wrong points\n"
            "A 2.0 1.0 0.0\n"
            "BD 2.0 1.0 0.0\n"
            "- 2.0 1.0 0.0\n");
}

// The points given are the points written: 1.25 stays 1.25, not a rounded 1.2.
TEST(AnswerList, KeyFileKeepsEveryDigitOfThePoints) {
  const std::string text = AnswerKeyText({4}, QuestionPoints{1.25f, 0.5f, 0.0f});
  EXPECT_NE(text.find("\nC 1.25 0.5 0.0\n"), std::string::npos) << text;
}

// A teacher on a German desktop types "1.5,0.5" and gets a key file with "1.5", which the batch
// grader reads under any locale.
TEST(AnswerList, PointsAreReadAndWrittenWithAPointUnderADecimalCommaLocale) {
  const test_support::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (install locales-all)";
  QuestionPoints p;
  std::string error;
  ASSERT_TRUE(ParsePointsList("1.5,0.5", p, &error)) << error;
  EXPECT_EQ(p.full, 1.5f);
  EXPECT_EQ(p.partial, 0.5f);
  const std::string text = AnswerKeyText({1}, p);
  EXPECT_NE(text.find("\nA 1.5 0.5 0.0\n"), std::string::npos) << text;
  std::vector<AnswerKeyEntry> entries;
  LineError bad;
  ASSERT_TRUE(ParseAnswerKey(text, entries, &bad)) << bad.message;
  EXPECT_EQ(entries[0].fullScore, 1.5f);
}

TEST(AnswerList, KeyFileReadsBackInTheBatchGrader) {
  const std::vector<int> masks = {1, 2, 4, 8, 15, 0, 5};
  std::vector<AnswerKeyEntry> entries;
  LineError error;
  ASSERT_TRUE(
      ParseAnswerKey(AnswerKeyText(masks, QuestionPoints{2.5f, 0.5f, 0.0f}), entries, &error))
      << error.message;
  ASSERT_EQ(entries.size(), masks.size());
  for (size_t i = 0; i < masks.size(); ++i) {
    EXPECT_EQ(entries[i].keyMask, masks[i]);
    EXPECT_EQ(entries[i].fullScore, 2.5f);
    EXPECT_EQ(entries[i].partialScore, 0.5f);
  }
}

}  // namespace
}  // namespace quorvel
