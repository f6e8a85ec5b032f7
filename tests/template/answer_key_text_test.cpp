// Answer lists as typed on the command line, and the answer-key file written from them.
#include <gtest/gtest.h>

#include "template/answer_key.h"
#include "template/answer_key_text.h"

namespace {

using namespace quorvel::sheet;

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
  Points p;
  EXPECT_TRUE(ParsePoints("2", p, nullptr));
  EXPECT_DOUBLE_EQ(p.full, 2.0);
  EXPECT_DOUBLE_EQ(p.partial, 0.0);
  EXPECT_TRUE(ParsePoints("2.5, 1,0.5", p, nullptr));
  EXPECT_DOUBLE_EQ(p.full, 2.5);
  EXPECT_DOUBLE_EQ(p.partial, 1.0);
  EXPECT_DOUBLE_EQ(p.wrong, 0.5);
  for (const char* bad : {"", "x", "1,-1", "1,2,3,4", "1,,2", "inf"}) {
    Points q;
    std::string error;
    EXPECT_FALSE(ParsePoints(bad, q, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(AnswerList, KeyFileHasOneLinePerQuestionAfterItsComments) {
  EXPECT_EQ(AnswerKeyText({1, 10, 0}, Points{2.0, 1.0, 0.0}),
            "# Answer key: one line per question in template order.\n"
            "# answer letters (- for none), full points, partial points, wrong points\n"
            "A 2.0 1.0 0.0\n"
            "BD 2.0 1.0 0.0\n"
            "- 2.0 1.0 0.0\n");
}

TEST(AnswerList, KeyFileReadsBackInTheBatchGrader) {
  const std::vector<int> masks = {1, 2, 4, 8, 15, 0, 5};
  const quorvel::AnswerKeyParse parsed =
      quorvel::ParseAnswerKey(AnswerKeyText(masks, Points{2.5, 0.5, 0.0}));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  ASSERT_EQ(parsed.entries.size(), masks.size());
  for (size_t i = 0; i < masks.size(); ++i) {
    EXPECT_EQ(parsed.entries[i].keyMask, masks[i]);
    EXPECT_FLOAT_EQ(parsed.entries[i].fullScore, 2.5f);
    EXPECT_FLOAT_EQ(parsed.entries[i].partialScore, 0.5f);
  }
}

}  // namespace
