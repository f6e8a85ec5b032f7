// Checks on a window shown in a translated language: which texts would be cut by their
// controls, and which texts were left in Chinese (not passed through the translation).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace quorvel::testing {

// One line per text that does not fit its control, measured with the control's font metrics
// (labels, buttons, check boxes, group box titles, drop-down entries, grid headings).
QStringList CutTexts(const QWidget& window);

// One line per text of the window (its title, captions, labels, drop-down entries, grid
// headings and cells) that still holds a Chinese character.
QStringList ChineseTexts(const QWidget& window);

// True when text holds a character of the CJK ideograph blocks or CJK punctuation.
bool HasChinese(const QString& text);

// The words of two or more Latin letters in text, leaving out those of `allowed` (names a
// Chinese text may hold, such as a file's or a format's): in a Chinese message they mean that
// English came through untranslated.
QStringList LatinWords(const QString& text, const QStringList& allowed = {});

}  // namespace quorvel::testing
