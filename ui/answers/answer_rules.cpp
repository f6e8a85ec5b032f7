#include "ui/answers/answer_rules.h"

#include "template/answer_letters.h"
#include "template/points_text.h"

namespace quorvel {

const QStringList& AnswerEntries() {
  static const QStringList entries = [] {
    QStringList letters;
    for (int k = 0; k < kKeyOptionCount; ++k) letters << QString(QLatin1Char(OptionLetter(k)));
    return letters << QLatin1String(kNoneEntry);
  }();
  return entries;
}

const QStringList& ScoreEntries() {
  static const QStringList entries{"0.0", "0.5", "1.0", "1.5", "2.0"};
  return entries;
}

QString DropDownCommitText(const QString& chosen, const QString& initial, bool cancelled) {
  QString original = initial;
  QString result;
  if (chosen.contains('.')) {
    result = chosen;
  } else if (chosen == QLatin1String(kNoneEntry)) {
    // "none" clears the cell even when the edit is then cancelled.
    original.clear();
  } else if (chosen.isEmpty()) {
    result = original;
  } else if (original.isEmpty() || chosen == original) {
    result = chosen;
  } else if (original.contains(chosen)) {
    result = original;
  } else {
    result = QString::fromStdString(MaskToLetters(AnswerKeyMask(original + chosen)));
  }
  return cancelled ? original : result;
}

int AnswerKeyMask(const QString& answer) {
  return LettersToMask(answer.toStdString());
}

float CellPoints(const QString& text) {
  float value = 0.0f;
  return ReadPointsPrefix(text.toStdString(), PointsForm::kCNumber, value) > 0 ? value : 0.0f;
}

}  // namespace quorvel
