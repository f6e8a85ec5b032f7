// What both in-place editors of the answer grid know about the cell being edited, and how an
// edit ends: the editor hands its result on (the grid takes it into the cell), then its window
// closes. The editors know nothing of the grid; they talk to it through their signals.
#pragma once

#include <QMetaType>
#include <QString>

class QWidget;

// What an in-place editor reports when it closes: the cell and the text it leaves there.
struct GridEndEdit {
  int row = -1;
  int column = -1;
  QString text;
};
Q_DECLARE_METATYPE(GridEndEdit)

class InPlaceEditorState {
 public:
  int Row() const { return m_row; }
  int Column() const { return m_column; }
  bool Cancelled() const { return m_cancelled; }
  const QString& InitialText() const { return m_initialText; }
  // True from opening on a cell until its result has been handed on.
  bool IsEditing() const { return m_editing; }

 protected:
  // Starts an edit of the cell whose text is text.
  void Begin(int row, int column, const QString& text);
  // Ends the edit and gives the record to report. The editor's window hides once the current
  // event has been handled, unless it has been opened again by then.
  GridEndEdit End(QWidget* editor, const QString& text);
  // Tells one edit from the next, also when the same cell is edited again.
  unsigned Openings() const { return m_opened; }

  int m_row = -1;
  int m_column = -1;
  bool m_cancelled = false;
  QString m_initialText;

 private:
  bool m_editing = false;
  unsigned m_opened = 0;  // counts openings, so a late close cannot hide a newer edit
};
