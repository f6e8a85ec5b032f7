// What both in-place editors of the answer grid know about the cell being edited, and how an
// edit ends: the result goes to the grid, then the editor's window closes.
#pragma once

#include <QPointer>
#include <QString>

class CComboListCtrl;
class QWidget;

class InPlaceEditorState {
 public:
  int Row() const { return m_row; }
  int Column() const { return m_column; }
  bool Cancelled() const { return m_cancelled; }
  const QString& InitialText() const { return m_initialText; }
  // True from opening on a cell until its result has been handed to the grid.
  bool IsEditing() const { return m_editing; }
  const CComboListCtrl* Grid() const { return m_grid; }

 protected:
  // Starts an edit of the cell whose text is text.
  void Begin(CComboListCtrl* grid, int row, int column, const QString& text);
  // Ends the edit: the grid takes text into the cell and tells its owner; the editor's window
  // hides once the current event has been handled, unless it has been opened again by then.
  void End(QWidget* editor, const QString& text);
  // Esc and Enter leave the cell by handing the focus back to the grid.
  void LeaveCell(bool cancelled);
  // Tells one edit from the next, also when the same cell is edited again.
  unsigned Openings() const { return m_opened; }

  QPointer<CComboListCtrl> m_grid;
  int m_row = -1;
  int m_column = -1;
  bool m_cancelled = false;
  QString m_initialText;

 private:
  bool m_editing = false;
  unsigned m_opened = 0;  // counts openings, so a late close cannot hide a newer edit
};
