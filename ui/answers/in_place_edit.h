// The answer grid's edit box: free text over one cell, limited to the grid's allowed characters.
// Each grid owns one, as a child of its viewport; its window shows only while a cell is being
// edited.
#pragma once

#include <QClipboard>
#include <QLineEdit>

#include "ui/answers/in_place_editor.h"

class CInPlaceEdit : public QLineEdit, public InPlaceEditorState {
  Q_OBJECT
 public:
  // Hidden until the first Open; parent is the grid's viewport.
  explicit CInPlaceEdit(QWidget* parent);

  // Shows the editor at rect with text, all of it selected, and gives it the focus. allowedChars:
  // the characters it takes; empty takes every typed character and refuses every paste.
  void Open(int row, int column, const QString& text, const QRect& rect,
            const QString& allowedChars);
  // The commit, also on focus loss: the typed text, or the cell's old text after Esc. Does
  // nothing while no edit is open.
  void Finish();

  const QString& AllowedChars() const { return m_allowedChars; }

 signals:
  // The edit ended with this result for the cell.
  void EditEnded(const GridEndEdit& record);
  // Enter or Esc: the cell is left by handing the focus back to the grid.
  void LeaveRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool Accepts(QChar c) const;
  // Inserts the clipboard text only when every character of it is allowed.
  void PasteChecked(QClipboard::Mode mode);

  QString m_allowedChars;
};
