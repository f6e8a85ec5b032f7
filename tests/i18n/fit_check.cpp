#include "tests/i18n/fit_check.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionToolButton>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

namespace quorvel::testing {

namespace {

// Space a group box keeps left and right of its title (the title's offset and padding).
constexpr int kGroupTitleMargin = 16;
// Gap the styles leave between a tool button's icon and the caption beside it.
constexpr int kToolButtonIconGap = 4;

QString Name(const QWidget& w) {
  return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                  : w.objectName();
}

QString Cut(const QWidget& w, const QString& text, int needed, int available) {
  return QStringLiteral("%1 \"%2\": needs %3 px, has %4 px")
      .arg(Name(w), text)
      .arg(needed)
      .arg(available);
}

void CheckLabel(const QLabel& label, QStringList& cuts) {
  const QFontMetrics fm(label.font());
  const int available = label.contentsRect().width() - 2 * label.margin();
  if (label.wordWrap()) {
    // Every word must fit a line, and the wrapped lines the label's height.
    for (const QString& word :
         label.text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
      if (fm.horizontalAdvance(word) > available) {
        cuts << Cut(label, word, fm.horizontalAdvance(word), available);
      }
    }
    const int needed = label.heightForWidth(label.width());
    if (needed > label.height()) {
      cuts << QStringLiteral("%1 \"%2\": needs %3 px of height, has %4 px")
                  .arg(Name(label), label.text())
                  .arg(needed)
                  .arg(label.height());
    }
    return;
  }
  for (const QString& line : label.text().split(QLatin1Char('\n'))) {
    const int needed = fm.horizontalAdvance(line);
    if (needed > available) cuts << Cut(label, line, needed, available);
  }
}

// A tool button draws its caption in what its frame and its icon leave of it; its size hint
// adds margins for looks that the caption does not need.
void CheckToolButton(const QToolButton& button, QStringList& cuts) {
  QStyleOptionToolButton option;
  option.initFrom(&button);
  const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
  int iconRoom = 0;
  if (!button.icon().isNull() && button.toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
    iconRoom = button.iconSize().width() + kToolButtonIconGap;
  }
  const int needed =
      2 * frame + iconRoom + QFontMetrics(button.font()).horizontalAdvance(button.text());
  if (needed > button.width()) cuts << Cut(button, button.text(), needed, button.width());
}

void CheckButton(const QAbstractButton& button, QStringList& cuts) {
  if (button.text().isEmpty()) return;
  if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
    CheckToolButton(*tool, cuts);
    return;
  }
  // The style's own size for icon, indicator, text and margins; the text alone for certain.
  const QFontMetrics fm(button.font());
  const int textWidth = fm.horizontalAdvance(button.text());
  const int needed = std::max(button.sizeHint().width(), textWidth);
  if (needed > button.width()) cuts << Cut(button, button.text(), needed, button.width());
}

void CheckGroup(const QGroupBox& box, QStringList& cuts) {
  if (box.title().isEmpty()) return;
  const int needed = QFontMetrics(box.font()).horizontalAdvance(box.title()) + kGroupTitleMargin;
  if (needed > box.width()) cuts << Cut(box, box.title(), needed, box.width());
}

void CheckCombo(const QComboBox& combo, QStringList& cuts) {
  const QFontMetrics fm(combo.font());
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  for (int i = 0; i < combo.count(); ++i) {
    const QString text = combo.itemText(i);
    const QSize contents(fm.horizontalAdvance(text), fm.height());
    const int needed =
        combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &combo).width();
    if (needed > combo.width()) cuts << Cut(combo, text, needed, combo.width());
  }
}

void CheckHeadings(const QTableWidget& table, QStringList& cuts) {
  const QHeaderView* header = table.horizontalHeader();
  const QFontMetrics fm(header->font());
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int c = 0; c < table.columnCount(); ++c) {
    const QTableWidgetItem* item = table.horizontalHeaderItem(c);
    if (!item || header->isSectionHidden(c)) continue;  // a hidden column shows no heading
    const int needed = fm.horizontalAdvance(item->text()) + margin;
    if (needed > header->sectionSize(c))
      cuts << Cut(table, item->text(), needed, header->sectionSize(c));
  }
}

}  // namespace

QStringList LatinWords(const QString& text, const QStringList& allowed) {
  QStringList words;
  QRegularExpressionMatchIterator it =
      QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(text);
  while (it.hasNext()) {
    const QString word = it.next().captured();
    if (!allowed.contains(word)) words << word;
  }
  return words;
}

bool HasChinese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool ideograph = u >= 0x4E00 && u <= 0x9FFF;
    const bool punctuation = (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
    if (ideograph || punctuation) return true;
  }
  return false;
}

QStringList CutTexts(const QWidget& window) {
  QStringList cuts;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) CheckLabel(*label, cuts);
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) CheckButton(*button, cuts);
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) CheckGroup(*box, cuts);
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) CheckCombo(*combo, cuts);
    if (const auto* table = qobject_cast<const QTableWidget*>(w)) CheckHeadings(*table, cuts);
  }
  return cuts;
}

QStringList ChineseTexts(const QWidget& window) {
  QStringList texts{window.windowTitle()};
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) texts << label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) texts << button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) texts << box->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    }
    if (const auto* table = qobject_cast<const QTableWidget*>(w)) {
      for (int c = 0; c < table->columnCount(); ++c) {
        if (const QTableWidgetItem* item = table->horizontalHeaderItem(c)) texts << item->text();
        for (int r = 0; r < table->rowCount(); ++r) {
          if (const QTableWidgetItem* item = table->item(r, c)) texts << item->text();
        }
      }
    }
  }
  QStringList chinese;
  for (const QString& t : texts) {
    if (HasChinese(t)) chinese << t;
  }
  return chinese;
}

}  // namespace quorvel::testing
