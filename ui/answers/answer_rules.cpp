#include "ui/answers/answer_rules.h"

#include <cctype>
#include <charconv>

namespace quorvel {

namespace {
constexpr char kLetters[] = "ABCD";
}

const QStringList& AnswerEntries() {
  static const QStringList entries{"A", "B", "C", "D", kNoneEntry};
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
    const QString joined = original + chosen;
    for (const char* l = kLetters; *l; ++l) {
      if (joined.contains(QLatin1Char(*l))) result += QLatin1Char(*l);
    }
  }
  return cancelled ? original : result;
}

int AnswerKeyMask(const QString& answer) {
  int mask = 0;
  for (int k = 0; kLetters[k]; ++k) {
    if (answer.contains(QLatin1Char(kLetters[k]))) mask |= 1 << k;
  }
  return mask;
}

float ParsePoints(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const char* first = bytes.constData();
  const char* last = first + bytes.size();
  while (first != last && std::isspace(static_cast<unsigned char>(*first))) ++first;
  if (first != last && *first == '+') {  // from_chars takes no plus sign; atof does
    ++first;
    if (first != last && *first == '-') return 0.0f;
  }
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() ? value : 0.0f;
}

}  // namespace quorvel
