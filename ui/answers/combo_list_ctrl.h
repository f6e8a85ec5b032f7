// The answer grid: a table of text cells that are edited in place, by a drop-down list or an edit
// box that opens over the clicked cell, with entries supplied by the grid's owner. Each grid owns
// its two editors.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include "ui/answers/in_place_editor.h"

class CInPlaceCombo;
class CInPlaceEdit;

class CComboListCtrl : public QTableWidget {
  Q_OBJECT
 public:
  // An edit still open when the grid is destroyed is dropped: its editor goes with the grid and
  // reports nothing.
  explicit CComboListCtrl(QWidget* parent = nullptr);

  // Set up by the owner before use; an index is kept once.
  void AddDropDownColumn(int column);
  void AddReadOnlyColumn(int column);
  // Characters the edit box accepts; empty accepts every typed character and refuses pastes.
  void SetAllowedEditChars(const QString& chars);
  const QString& AllowedEditChars() const { return m_allowedEditChars; }
  // Clicks open editors only while in-place editing is on (off for a new grid).
  void SetInPlaceEditing(bool enabled) { m_inPlaceEditing = enabled; }
  bool InPlaceEditing() const { return m_inPlaceEditing; }

  // The cell under a point of the viewport. A point on the edge between two columns belongs to
  // the left one; a point outside every row, or right of the last column, finds nothing.
  bool CellAtPoint(const QPoint& point, int& row, int& column) const;
  // Where an editor for the cell goes, in viewport coordinates; scrolls sideways when the column
  // is not wholly in view.
  QRect CellEditorRect(int row, int column);
  // Open the grid's drop-down editor or edit box over a cell; a still open editor is committed
  // first. OpenDropDown gives nullptr for a row that does not exist, or a column that does not
  // exist or is narrower than 10 pixels.
  CInPlaceCombo* OpenDropDown(int row, int column, const QStringList& entries, const QString& text);
  CInPlaceEdit* OpenEditBox(int row, int column, const QString& text);
  // The grid's own editors, children of its viewport; they live as long as the grid.
  CInPlaceCombo* DropDownEditor() const { return m_dropDown; }
  CInPlaceEdit* EditBoxEditor() const { return m_editBox; }

  // Cell texts; an empty or missing cell reads as an empty text.
  QString CellText(int row, int column) const;
  void SetCellText(int row, int column, const QString& text);
  // Scrolls vertically only, so that the row is in view (partly, when partialOk).
  void EnsureRowVisible(int row, bool partialOk);

 signals:
  // Sent, and answered, before a drop-down editor opens on a cell of the column: receivers append
  // the entries to show, in order. Receivers must live in the grid's thread.
  void EntriesRequested(int column, QStringList* entries);
  // An editor closed and its text is already in the cell.
  void CellEdited(int controlId, const GridEndEdit& record);
  // A double click on the grid itself, with the cell hit; -1, -1 when no cell is there.
  void CellDoubleClicked(int row, int column);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Takes an editor's result into the cell, then tells the owner.
  void CommitEdit(const GridEndEdit& record);
  // Commits whichever editor is still open on this grid.
  void CommitOpenEditors();
  QRect RowBounds(int row) const;
  void FitRowHeight();

  QList<int> m_dropDownColumns;
  QList<int> m_readOnlyColumns;
  QString m_allowedEditChars;
  bool m_inPlaceEditing = false;
  // Made with the grid and deleted with its viewport. The grid never replaces its viewport.
  CInPlaceCombo* m_dropDown = nullptr;
  CInPlaceEdit* m_editBox = nullptr;
};
