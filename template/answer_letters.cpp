#include "template/answer_letters.h"

namespace quorvel {

namespace {
constexpr int kAlphabetLetters = 26;
constexpr int kMaskBits = 32;
}  // namespace

char OptionLetter(int option) {
  return option >= 0 && option < kAlphabetLetters ? static_cast<char>('A' + option) : '?';
}

int LetterOption(char letter, LetterCase accepted) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (accepted == LetterCase::kEither && letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

std::string MaskToLetters(int32_t mask) {
  std::string letters;
  const uint32_t bits = static_cast<uint32_t>(mask);
  for (int k = 0; k < kMaskBits; ++k) {
    if (bits & (1u << k)) letters += OptionLetter(k);
  }
  return letters;
}

std::string MaskToLettersOrDash(int32_t mask) {
  return mask == 0 ? kNoLetters : MaskToLetters(mask);
}

int32_t LettersToMask(std::string_view text) {
  int32_t mask = 0;
  for (const char c : text) {
    const int option = LetterOption(c, LetterCase::kCapitalOnly);
    if (option >= 0 && option < kKeyOptionCount) mask |= 1 << option;
  }
  return mask;
}

}  // namespace quorvel
