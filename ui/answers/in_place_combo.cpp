#include "ui/answers/in_place_combo.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "ui/answers/answer_rules.h"

CInPlaceCombo::CInPlaceCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(false);  // fixed entries only
  setInsertPolicy(QComboBox::NoInsert);
  setFocusPolicy(Qt::StrongFocus);
  hide();
}

void CInPlaceCombo::Open(int row, int column, const QStringList& entries, const QString& text,
                         const QRect& rect, int rowHeight) {
  Begin(row, column, text);
  m_entries = entries;

  // The closed box covers the cell; the list may open to the rest of the requested height.
  rowHeight = std::max(1, rowHeight);
  setGeometry(rect.left(), rect.top(), rect.width(), rowHeight);
  setMaxVisibleItems(std::max(1, rect.height() / rowHeight - 1));
  clear();
  addItems(m_entries);
  setCurrentIndex(-1);                // nothing is chosen until the grid pre-selects
  view()->keyboardSearch(QString());  // typing searches afresh in every edit
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
}

void CInPlaceCombo::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (event->key() == Qt::Key_Escape) m_cancelled = true;
      emit LeaveRequested();
      event->accept();
      return;
    default:
      QComboBox::keyPressEvent(event);
  }
}

void CInPlaceCombo::hidePopup() {
  QComboBox::hidePopup();
  if (!IsEditing()) return;
  // A pick from the list is applied after the list has closed; leave the cell once it is.
  QTimer::singleShot(0, this, [this, opened = Openings()] {
    if (IsEditing() && Openings() == opened) emit LeaveRequested();
  });
}

void CInPlaceCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Opening the list moves the focus to the list for a while (on some platforms by activating
  // the list's window); that is not leaving the cell.
  if (event->reason() != Qt::PopupFocusReason && !view()->isVisible()) Finish();
}

void CInPlaceCombo::Finish() {
  if (!IsEditing()) return;
  const int index = currentIndex();
  const QString chosen = index >= 0 ? itemText(index) : QString();
  const GridEndEdit record =
      End(this, quorvel::DropDownCommitText(chosen, m_initialText, m_cancelled));
  m_initialText.clear();
  emit EditEnded(record);
}
