// Answer letters and key masks: the one place where "A" is bit 0.
#include "template/answer_letters.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(AnswerLetters, MaskToLettersInAlphabeticalOrder) {
  struct Case {
    int32_t mask;
    const char* letters;
    const char* orDash;
  } cases[] = {
      {0, "", "-"},
      {0b1, "A", "A"},
      {0b1101, "ACD", "ACD"},
      {0b1111, "ABCD", "ABCD"},
      {0b10000, "E", "E"},                         // a reading may mark a fifth bubble
      {1 << 25, "Z", "Z"},                         // the last letter
      {1 << 26 | 1, "A?", "A?"},                   // bubbles beyond Z have no letter
      {static_cast<int32_t>(1u << 31), "?", "?"},  // the sign bit is a bubble like any other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskToLetters(c.mask), c.letters) << c.mask;
    EXPECT_EQ(MaskToLettersOrDash(c.mask), c.orDash) << c.mask;
  }
}

// The answer cell's rule: a capital A to D counts wherever it stands; nothing else counts.
TEST(AnswerLetters, LettersToMaskTakesCapitalKeyLettersAnywhere) {
  struct Case {
    const char* text;
    int32_t mask;
  } cases[] = {
      {"", 0},     {"A", 0b1}, {"ACD", 13}, {"DCA", 13},   {"xDy", 8},      {"AA", 0b1},
      {"abcd", 0}, {"E", 0},   {"-", 0},    {"ABCDE", 15}, {"\xc3\x81", 0},  // "Á" in UTF-8 is no A
  };
  for (const Case& c : cases) EXPECT_EQ(LettersToMask(c.text), c.mask) << c.text;
}

TEST(AnswerLetters, LetterAndOptionAreInverse) {
  for (int k = 0; k < 26; ++k) {
    const char letter = OptionLetter(k);
    EXPECT_EQ(letter, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k]);
    EXPECT_EQ(LetterOption(letter, LetterCase::kCapitalOnly), k);
    EXPECT_EQ(LetterOption(static_cast<char>(letter - 'A' + 'a'), LetterCase::kEither), k);
    EXPECT_EQ(LetterOption(static_cast<char>(letter - 'A' + 'a'), LetterCase::kCapitalOnly), -1);
  }
  EXPECT_EQ(OptionLetter(26), '?');
  EXPECT_EQ(OptionLetter(-1), '?');
  for (char c : std::string("@[`{-0 \xff")) {
    EXPECT_EQ(LetterOption(c, LetterCase::kEither), -1) << c;
  }
  // Reading back what was written gives the same key.
  for (int32_t mask = 0; mask < 16; ++mask) EXPECT_EQ(LettersToMask(MaskToLetters(mask)), mask);
}

}  // namespace
}  // namespace quorvel
