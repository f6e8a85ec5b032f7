#include "ui/results/letters_input.h"

#include "template/answer_letters.h"

namespace quorvel::ui {

std::optional<int32_t> ParseLetters(const QString& text, int optionCount) {
  const QString t = text.simplified().remove(QLatin1Char(' '));
  if (t.isEmpty() || t == QLatin1String(kNoLetters)) return 0;
  int32_t mask = 0;
  for (const QChar c : t) {
    if (c.unicode() > 0x7f) return std::nullopt;
    const int option = LetterOption(static_cast<char>(c.unicode()), LetterCase::kEither);
    if (option < 0 || option >= optionCount) return std::nullopt;
    mask |= 1 << option;
  }
  return mask;
}

QString LettersText(int32_t mask) {
  return QString::fromStdString(MaskToLettersOrDash(mask));
}

}  // namespace quorvel::ui
