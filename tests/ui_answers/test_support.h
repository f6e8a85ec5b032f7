// Shared pieces of the answer dialog tests: a window holding a grid set up like the dialog's,
// and helpers that click cells and pick drop-down entries the way a user does.
#pragma once

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "ui/answers/answer_rules.h"
#include "ui/answers/combo_list_ctrl.h"
#include "ui/answers/in_place_combo.h"
#include "ui/answers/in_place_edit.h"

// A grid like the dialog's (column 0 read-only, 1 to 4 drop-down, 80 pixels each; editBoxColumn,
// when given, is edited with the edit box instead) with a line edit beside it that can hold the
// focus, recording what the grid asks and reports. A window of its own, or a part of parent.
class GridWindow : public QWidget {
 public:
  explicit GridWindow(int rows = 6, int editBoxColumn = -1, QWidget* parent = nullptr)
      : QWidget(parent) {
    resize(520, 300);
    outside = new QLineEdit(this);
    outside->setGeometry(0, 0, 100, 24);
    grid = new CComboListCtrl(this);
    grid->setGeometry(0, 30, 520, 270);
    grid->setProperty("controlId", 1028);
    grid->setColumnCount(5);
    for (int c = 0; c < 5; ++c) grid->setColumnWidth(c, 80);
    grid->AddReadOnlyColumn(0);
    for (int c = 1; c <= 4; ++c) {
      if (c != editBoxColumn) grid->AddDropDownColumn(c);
    }
    grid->SetInPlaceEditing(true);
    grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
      grid->SetCellText(r, 0, QString::number(r + 1));
      grid->SetCellText(r, 1, QString());
      grid->SetCellText(r, 2, "1.0");
      grid->SetCellText(r, 3, "0.0");
      grid->SetCellText(r, 4, "0.0");
    }
    entries = [](int column) {
      return column == 1 ? quorvel::AnswerEntries() : quorvel::ScoreEntries();
    };
    QObject::connect(grid, &CComboListCtrl::EntriesRequested, this,
                     [this](int column, QStringList* list) {
                       asked.append(column);
                       editorOpenWhenAsked.append(grid->DropDownEditor()->IsEditing());
                       *list = entries(column);
                     });
    QObject::connect(grid, &CComboListCtrl::CellEdited, this,
                     [this](int id, const GridEndEdit& record) {
                       reportedIds.append(id);
                       edits.append(record);
                       cellWhenReported.append(grid->CellText(record.row, record.column));
                     });
  }

  // Closing the window commits an open editor; the records below are gone by then.
  ~GridWindow() override {
    if (grid) grid->disconnect(this);
  }

  QPoint CellCentre(int row, int column) const {
    return {grid->columnViewportPosition(column) + grid->columnWidth(column) / 2,
            grid->rowViewportPosition(row) + grid->rowHeight(row) / 2};
  }
  void ClickAt(QPoint point, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, point);
  }
  void ClickCell(int row, int column, Qt::KeyboardModifiers mods = {}) {
    ClickAt(CellCentre(row, column), mods);
  }

  QPointer<CComboListCtrl> grid;  // a test may destroy the grid before the window
  QLineEdit* outside;
  std::function<QStringList(int)> entries;
  QList<int> asked;                 // columns the grid asked entries for, in order
  QList<bool> editorOpenWhenAsked;  // whether a drop-down was open at each question
  QList<int> reportedIds;
  QList<GridEndEdit> edits;
  QStringList cellWhenReported;  // the cell's text when the owner heard of the edit
};

// Opens the drop-down's list and picks an entry with the keyboard, as a user does.
inline void PickEntry(CInPlaceCombo* combo, const QString& entry) {
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  QTRY_VERIFY(view->isVisible());
  const int index = combo->findText(entry);
  QVERIFY2(index >= 0, qPrintable(entry));
  view->setCurrentIndex(combo->model()->index(index, 0));
  QTest::keyClick(view, Qt::Key_Return);
  QTRY_VERIFY(!view->isVisible());
  // The offscreen platform activates a list's window when it opens and leaves it active after it
  // has closed; a desktop gives the activation back to the window of the combo box.
  combo->window()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(combo->window()));
}

// Every test suite of this binary; main runs the one named on the command line, or all.
int RunDropDownRulesTest(int argc, char** argv);
int RunGridClicksTest(int argc, char** argv);
int RunEditBoxTest(int argc, char** argv);
int RunAnserDlgTest(int argc, char** argv);
int RunKeyFileTest(int argc, char** argv);
