// The letters a teacher types for a question ("AC", "b", "-" or nothing for no mark) as a mask.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quorvel::ui {

// The options named, each letter among the question's first `optionCount`; spaces are ignored.
// None when a character is not such a letter (or '-' beside letters).
std::optional<int32_t> ParseLetters(const QString& text, int optionCount);

// How the window shows a mask: "AC", "-" for none.
QString LettersText(int32_t mask);

}  // namespace quorvel::ui
