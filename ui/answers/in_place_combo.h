// The answer grid's drop-down editor: a list of fixed entries over one cell. Each grid owns one,
// as a child of its viewport; its window shows only while a cell is being edited.
#pragma once

#include <QComboBox>
#include <QStringList>

#include "ui/answers/in_place_editor.h"

class CInPlaceCombo : public QComboBox, public InPlaceEditorState {
  Q_OBJECT
 public:
  // Hidden until the first Open; parent is the grid's viewport.
  explicit CInPlaceCombo(QWidget* parent);

  // Shows the editor at rect (the cell; the list may open to the rest of rect's height, counted
  // in rows of rowHeight) holding entries in order, none selected, and gives it the focus.
  void Open(int row, int column, const QStringList& entries, const QString& text, const QRect& rect,
            int rowHeight);
  // The commit, also on focus loss: the letter and point rules decide what the cell gets. Does
  // nothing while no edit is open.
  void Finish();

  const QStringList& Entries() const { return m_entries; }

  void hidePopup() override;

 signals:
  // The edit ended with this result for the cell.
  void EditEnded(const GridEndEdit& record);
  // Enter, Esc or a closed list: the cell is left by handing the focus back to the grid.
  void LeaveRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QStringList m_entries;
};
