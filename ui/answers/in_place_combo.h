// The answer grid's drop-down editor: a list of fixed entries over one cell. There is one for the
// whole program; its window shows only while a cell is being edited.
#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include "ui/answers/in_place_editor.h"

class CInPlaceCombo : public QComboBox, public InPlaceEditorState {
  Q_OBJECT
 public:
  // Made on first use; CComboListCtrl's destructor deletes it.
  static CInPlaceCombo* Instance();

  const QStringList& Entries() const { return m_entries; }

  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class CComboListCtrl;
  CInPlaceCombo();

  void Open(CComboListCtrl* grid, int row, int column, const QStringList& entries,
            const QString& text, const QRect& rect);
  // The commit on focus loss: the letter and point rules decide what the cell gets.
  void Finish();

  static QPointer<CInPlaceCombo> s_instance;
  QStringList m_entries;
};
