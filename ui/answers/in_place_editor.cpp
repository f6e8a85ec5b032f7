#include "ui/answers/in_place_editor.h"

#include <QTimer>
#include <QWidget>

#include "ui/answers/combo_list_ctrl.h"

void InPlaceEditorState::Begin(CComboListCtrl* grid, int row, int column, const QString& text) {
  m_grid = grid;
  m_row = row;
  m_column = column;
  m_cancelled = false;
  m_initialText = text;
  m_editing = true;
  ++m_opened;
}

void InPlaceEditorState::End(QWidget* editor, const QString& text) {
  m_editing = false;
  if (m_grid) m_grid->CommitEdit(GridEndEdit{m_row, m_column, text});
  // Hiding inside the focus change that ended the edit would pull the rug from under Qt.
  QTimer::singleShot(0, editor, [this, editor, opened = m_opened] {
    if (!m_editing && m_opened == opened) editor->hide();
  });
}

void InPlaceEditorState::LeaveCell(bool cancelled) {
  if (cancelled) m_cancelled = true;
  if (m_grid) m_grid->setFocus(Qt::OtherFocusReason);
}
