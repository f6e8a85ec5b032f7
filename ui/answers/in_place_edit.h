// The answer grid's edit box: free text over one cell, limited to the grid's allowed characters.
// There is one for the whole program; its window shows only while a cell is being edited.
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QPointer>

#include "ui/answers/in_place_editor.h"

class CInPlaceEdit : public QLineEdit, public InPlaceEditorState {
  Q_OBJECT
 public:
  // Made on first use; CComboListCtrl's destructor deletes it.
  static CInPlaceEdit* Instance();

  const QString& AllowedChars() const { return m_allowedChars; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class CComboListCtrl;
  CInPlaceEdit();

  void Open(CComboListCtrl* grid, int row, int column, const QString& text, const QRect& rect);
  // The commit on focus loss: the typed text, or the cell's old text after Esc.
  void Finish();
  bool Accepts(QChar c) const;
  // Inserts the clipboard text only when every character of it is allowed.
  void PasteChecked(QClipboard::Mode mode);

  static QPointer<CInPlaceEdit> s_instance;
  QString m_allowedChars;
};
