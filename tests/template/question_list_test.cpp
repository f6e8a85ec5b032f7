#include "template/question_list.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

QuestionItem MakeItem(int options) {
  QuestionItem q;
  q.name = "q";
  q.optionCount = options;
  q.boxHeight = 20;
  q.boxWidth = 24;
  q.extraValue = 7;
  for (int k = 0; k < options; ++k) q.bubbles.push_back({10 * k, 5, 100 + k});
  q.markedMask = 0b101;
  q.keyMask = 0b11;
  q.fullScore = 2.0f;
  q.partialScore = 1.0f;
  q.wrongScore = -1.0f;
  q.gainedScore = 2.0f;
  return q;
}

TEST(ResetReading, ClearsOnlyReadingState) {
  QuestionItem q = MakeItem(4);
  ResetReading(q);
  for (const BubbleSpot& b : q.bubbles) EXPECT_EQ(b.darkCount, 0);
  EXPECT_EQ(q.markedMask, 0);
  EXPECT_EQ(q.gainedScore, 0.0f);
  // Geometry, key and configured points survive.
  EXPECT_EQ(q.name, "q");
  EXPECT_EQ(q.optionCount, 4);
  EXPECT_EQ(q.boxHeight, 20);
  EXPECT_EQ(q.boxWidth, 24);
  EXPECT_EQ(q.extraValue, 7);
  EXPECT_EQ(q.bubbles[3].x, 30);
  EXPECT_EQ(q.keyMask, 0b11);
  EXPECT_EQ(q.fullScore, 2.0f);
  EXPECT_EQ(q.partialScore, 1.0f);
  EXPECT_EQ(q.wrongScore, -1.0f);
}

TEST(ResetReading, NoBubbles) {
  QuestionItem q = MakeItem(0);
  ResetReading(q);
  EXPECT_EQ(q.markedMask, 0);
  EXPECT_EQ(q.gainedScore, 0.0f);
}

TEST(ResetReading, OptionCountLargerThanBubblesStaysInBounds) {
  QuestionItem q = MakeItem(2);
  q.optionCount = 40;
  ResetReading(q);
  EXPECT_EQ(q.bubbles[1].darkCount, 0);
}

TEST(QuestionList, CopiesShareNothing) {
  QuestionList original{MakeItem(4), MakeItem(2)};
  QuestionList copy = original;
  copy[0].bubbles[2].darkCount = 999;
  copy[0].markedMask = 0xF;
  copy[1].bubbles.push_back({});
  EXPECT_EQ(original[0].bubbles[2].darkCount, 102);
  EXPECT_EQ(original[0].markedMask, 0b101);
  EXPECT_EQ(original[1].bubbles.size(), 2u);

  QuestionList assigned;
  assigned = original;
  original[0].keyMask = 0;
  EXPECT_EQ(assigned[0].keyMask, 0b11);
}

}  // namespace
}  // namespace quorvel
