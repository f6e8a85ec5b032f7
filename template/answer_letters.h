// Answer letters: option k of a question is the letter 'A' + k, and an answer key or a reading is
// a bit set with bit k for option k. Every text form of such a mask is made and read here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The answer key names options A to D only.
inline constexpr int kKeyOptionCount = 4;

// What files and tool output write for a mask without any letter.
inline constexpr char kNoLetters[] = "-";

// Which letters a reader takes.
enum class LetterCase {
  kCapitalOnly,  // "A" to "Z"
  kEither,       // "A" to "Z" and "a" to "z"
};

// 'A' for option 0, 'B' for 1 ... 'Z' for 25; '?' for options the alphabet has no letter for.
char OptionLetter(int option);

// The option a letter stands for: 'A' gives 0 ... 'Z' 25 (and 'a' to 'z' the same with
// LetterCase::kEither); -1 for any other byte.
int LetterOption(char letter, LetterCase accepted);

// The letters of the bits set in mask, in alphabetical order: 0b1101 gives "ACD", 0 gives "".
std::string MaskToLetters(int32_t mask);

// MaskToLetters, but kNoLetters ("-") for 0: the form of answer-key files and grading output.
std::string MaskToLettersOrDash(int32_t mask);

// The answer dialog's rule for an answer cell: bit k for each of the capital letters A to D found
// anywhere in the text; every other byte is ignored ("CA" and "xAyC" both give 0b101).
int32_t LettersToMask(std::string_view text);

}  // namespace quorvel
