#include "ui/answers/in_place_editor.h"

#include <QTimer>
#include <QWidget>

void InPlaceEditorState::Begin(int row, int column, const QString& text) {
  m_row = row;
  m_column = column;
  m_cancelled = false;
  m_initialText = text;
  m_editing = true;
  ++m_opened;
}

GridEndEdit InPlaceEditorState::End(QWidget* editor, const QString& text) {
  m_editing = false;
  // Hiding inside the focus change that ended the edit would pull the rug from under Qt.
  QTimer::singleShot(0, editor, [this, editor, opened = m_opened] {
    if (!m_editing && m_opened == opened) editor->hide();
  });
  return GridEndEdit{m_row, m_column, text};
}
