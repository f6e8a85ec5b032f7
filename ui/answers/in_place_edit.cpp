#include "ui/answers/in_place_edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {
// Control characters an edit box always lets through: Backspace, Ctrl+C, Ctrl+V, Ctrl+X.
constexpr char16_t kAlwaysAccepted[] = {8, 3, 22, 24};
constexpr char16_t kDelete = 0x7f;  // the Delete key's text here; not a typed character
}  // namespace

CInPlaceEdit::CInPlaceEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setAcceptDrops(false);
  hide();
}

void CInPlaceEdit::Open(int row, int column, const QString& text, const QRect& rect,
                        const QString& allowedChars) {
  Begin(row, column, text);
  m_allowedChars = allowedChars;

  setGeometry(rect);
  show();
  raise();
  setText(m_initialText);
  selectAll();
  setFocus(Qt::OtherFocusReason);
}

bool CInPlaceEdit::Accepts(QChar c) const {
  if (m_allowedChars.isEmpty() || m_allowedChars.contains(c)) return true;
  for (char16_t always : kAlwaysAccepted) {
    if (c.unicode() == always) return true;
  }
  return false;
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    if (event->key() == Qt::Key_Escape) m_cancelled = true;
    emit LeaveRequested();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteChecked(QClipboard::Clipboard);
    event->accept();
    return;
  }
  const QString typed = event->text();
  if (typed.size() == 1 && typed[0].unicode() != kDelete && !Accepts(typed[0])) {
    QApplication::beep();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CInPlaceEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Text composed by an input method is typed text too.
  for (QChar c : event->commitString()) {
    if (!Accepts(c)) {
      QApplication::beep();
      QInputMethodEvent stripped(event->preeditString(), event->attributes());
      QLineEdit::inputMethodEvent(&stripped);
      return;
    }
  }
  QLineEdit::inputMethodEvent(event);
}

void CInPlaceEdit::PasteChecked(QClipboard::Mode mode) {
  if (m_allowedChars.isEmpty() || isReadOnly()) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
  if (!data || !data->hasText()) return;
  const QString text = data->text();
  for (QChar c : text) {
    if (!m_allowedChars.contains(c)) return;
  }
  insert(text);
}

void CInPlaceEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the X selection; it follows the paste rule.
  if (event->button() == Qt::MiddleButton) {
    if (QGuiApplication::clipboard()->supportsSelection()) PasteChecked(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void CInPlaceEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste")) {
      disconnect(action, &QAction::triggered, nullptr, nullptr);
      connect(action, &QAction::triggered, this, [this] { PasteChecked(QClipboard::Clipboard); });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::PopupFocusReason) Finish();
}

void CInPlaceEdit::Finish() {
  if (IsEditing()) emit EditEnded(End(this, m_cancelled ? m_initialText : text()));
}
