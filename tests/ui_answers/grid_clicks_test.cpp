// Which clicks on the answer grid open an editor, where, and what happens to the selection,
// the focus and an editor that is still open. The grid is shown with its real geometry.
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "tests/ui_answers/test_support.h"

namespace {

constexpr int kEditBoxColumn = 4;  // in the two-grid window; columns 1 to 3 are drop-downs

// One of a grid's two editors, as a widget and as an edit in progress.
struct Editor {
  QWidget* widget;
  const InPlaceEditorState* state;
};
Editor EditorFor(const CComboListCtrl* grid, int column) {
  if (column == kEditBoxColumn) return {grid->EditBoxEditor(), grid->EditBoxEditor()};
  return {grid->DropDownEditor(), grid->DropDownEditor()};
}

// Two grids side by side in one active window.
struct TwoGrids {
  QWidget window;
  GridWindow* left = new GridWindow(6, kEditBoxColumn, &window);
  GridWindow* right = new GridWindow(6, kEditBoxColumn, &window);
  TwoGrids() {
    window.resize(2 * left->width() + 10, left->height());
    right->move(left->width() + 10, 0);
    window.show();
    if (!QTest::qWaitForWindowActive(&window)) qFatal("the two-grid window did not open");
  }
};

QList<int> SelectedRows(const CComboListCtrl* grid) {
  QList<int> rows;
  for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

class GridClicksTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    w = std::make_unique<GridWindow>();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
  }
  void cleanup() { w.reset(); }

  void click_opens_drop_down_over_the_cell() {
    w->ClickCell(3, 2);
    CInPlaceCombo* combo = w->grid->DropDownEditor();
    QVERIFY(combo->IsEditing());
    QVERIFY(combo->isVisible());
    QVERIFY(combo->hasFocus());
    QCOMPARE(combo->Row(), 3);
    QCOMPARE(combo->Column(), 2);
    QCOMPARE(combo->parentWidget(), w->grid->viewport());
    QCOMPARE(combo->geometry().left(), w->grid->columnViewportPosition(2));
    QCOMPARE(combo->geometry().width(), 80);
    QCOMPARE(combo->geometry().top(), w->grid->rowViewportPosition(3));
    QCOMPARE(w->grid->currentRow(), 3);
    QCOMPARE(SelectedRows(w->grid), QList<int>{3});
    // Entries are asked for once, before the editor is open.
    QCOMPARE(w->asked, QList<int>{2});
    QCOMPARE(w->editorOpenWhenAsked, QList<bool>{false});
  }

  // A point on the edge between two columns belongs to the left one.
  void column_edge_belongs_to_left_column() {
    const int y = w->CellCentre(1, 0).y();
    const int edge01 = w->grid->columnViewportPosition(1);
    int row = -1, column = -1;
    QVERIFY(w->grid->CellAtPoint({edge01, y}, row, column));
    QCOMPARE(column, 0);
    QVERIFY(w->grid->CellAtPoint({edge01 + 1, y}, row, column));
    QCOMPARE(column, 1);

    w->ClickAt({edge01, y});  // column 0 is read-only: no editor
    QVERIFY(!w->grid->DropDownEditor()->IsEditing());
    QVERIFY(w->asked.isEmpty());
    QCOMPARE(w->grid->currentRow(), 1);

    const int edge12 = w->grid->columnViewportPosition(2);
    w->ClickAt({edge12, y});
    QVERIFY(w->grid->DropDownEditor()->IsEditing());
    QCOMPARE(w->grid->DropDownEditor()->Column(), 1);
    QCOMPARE(w->asked, QList<int>{1});
  }

  // Below the last row or right of the last column nothing happens at all.
  void click_outside_cells_is_ignored_data() {
    QTest::addColumn<int>("where");
    QTest::newRow("below the rows") << 0;
    QTest::newRow("right of the columns") << 1;
    QTest::newRow("right edge of the last column") << 2;
  }
  void click_outside_cells_is_ignored() {
    QFETCH(int, where);
    w->grid->setCurrentCell(2, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w->outside->setFocus();
    QVERIFY(w->outside->hasFocus());
    const int lastRow = w->grid->rowCount() - 1;
    const int rightEdge = w->grid->columnViewportPosition(4) + w->grid->columnWidth(4);
    QVERIFY(rightEdge + 10 < w->grid->viewport()->width());
    const QPoint points[] = {
        {40, w->grid->rowViewportPosition(lastRow) + w->grid->rowHeight(lastRow) + 5},
        {rightEdge + 10, w->CellCentre(1, 0).y()},
        {rightEdge, w->CellCentre(1, 0).y()},
    };
    w->ClickAt(points[where]);
    QVERIFY(w->outside->hasFocus());
    QCOMPARE(w->grid->currentRow(), 2);
    QCOMPARE(SelectedRows(w->grid), QList<int>{2});
    QVERIFY(!w->grid->DropDownEditor()->IsEditing());
    QVERIFY(w->asked.isEmpty());
  }

  // Shift and Ctrl clicks only change the selection.
  void modifier_clicks_only_select() {
    w->ClickCell(1, 0);
    w->ClickCell(3, 1, Qt::ShiftModifier);
    QCOMPARE(SelectedRows(w->grid), (QList<int>{1, 2, 3}));
    w->ClickCell(5, 2, Qt::ControlModifier);
    QCOMPARE(SelectedRows(w->grid), (QList<int>{1, 2, 3, 5}));
    QVERIFY(!w->grid->DropDownEditor()->IsEditing());
    QVERIFY(w->asked.isEmpty());
    QVERIFY(w->grid->hasFocus());
  }

  void read_only_column_opens_no_editor() {
    w->outside->setFocus();
    w->ClickCell(4, 0);
    QVERIFY(w->grid->hasFocus());
    QCOMPARE(w->grid->currentRow(), 4);
    QVERIFY(!w->grid->DropDownEditor()->IsEditing());
    QVERIFY(!w->grid->EditBoxEditor()->IsEditing());
    QVERIFY(w->asked.isEmpty());
  }

  void editing_off_opens_no_editor() {
    w->grid->SetInPlaceEditing(false);
    w->ClickCell(1, 1);
    QCOMPARE(w->grid->currentRow(), 1);
    QVERIFY(!w->grid->DropDownEditor()->IsEditing());
    QVERIFY(w->asked.isEmpty());
  }

  // Entries are asked for, but a column narrower than 10 pixels gets no drop-down.
  void narrow_column_opens_no_drop_down() {
    w->grid->setColumnWidth(3, 9);
    w->ClickCell(1, 3);
    QCOMPARE(w->asked, QList<int>{3});
    QVERIFY(!w->grid->DropDownEditor()->IsEditing());
    QVERIFY(w->grid->OpenDropDown(1, 3, {"x"}, "") == nullptr);
    QVERIFY(w->grid->OpenDropDown(1, 7, {"x"}, "") == nullptr);
    QVERIFY(w->grid->OpenDropDown(99, 1, {"x"}, "") == nullptr);

    w->grid->setColumnWidth(3, 10);
    w->ClickCell(1, 3);
    QVERIFY(w->grid->DropDownEditor()->IsEditing());
    QCOMPARE(w->grid->DropDownEditor()->Column(), 3);
  }

  // A click elsewhere commits the open editor first; the new one starts from its own cell.
  void click_on_another_cell_commits_first() {
    w->grid->SetCellText(0, 1, "A");
    w->grid->SetCellText(1, 1, "B");
    w->ClickCell(0, 1);
    CInPlaceCombo* combo = w->grid->DropDownEditor();
    QTest::keyClicks(combo, "c");
    w->ClickCell(1, 1);
    QCOMPARE(w->grid->CellText(0, 1), "AC");
    QCOMPARE(w->edits.size(), 1);
    QCOMPARE(w->edits[0].row, 0);
    QVERIFY(combo->IsEditing());
    QCOMPARE(combo->Row(), 1);
    QCOMPARE(combo->InitialText(), "B");
    QCOMPARE(combo->currentText(), "B");
    // The close of the first edit does not hide the second.
    QTest::qWait(20);
    QVERIFY(combo->isVisible());

    // The next row of the same column, with the list of the open editor still on screen.
    QTest::keyClicks(combo, "d");
    w->ClickCell(2, 1);
    QCOMPARE(w->grid->CellText(1, 1), "BD");
    QCOMPARE(combo->Row(), 2);
    QCOMPARE(combo->InitialText(), "");
  }

  void scroll_bar_commits_before_scrolling() {
    w->grid->setRowCount(60);
    w->grid->SetCellText(0, 1, "A");
    w->ClickCell(0, 1);
    CInPlaceCombo* combo = w->grid->DropDownEditor();
    QTest::keyClicks(combo, "b");
    QScrollBar* bar = w->grid->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    int valueWhenCommitted = -1;
    connect(w->grid, &CComboListCtrl::CellEdited, this, [&] { valueWhenCommitted = bar->value(); });
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 30));
    QCOMPARE(w->grid->CellText(0, 1), "AB");
    QCOMPARE(valueWhenCommitted, 0);
    QVERIFY(bar->value() > 0);
    QVERIFY(w->grid->hasFocus());
    QVERIFY(!combo->IsEditing());
  }

  // A column whose entries the owner does not supply opens an empty list that keeps the cell.
  void column_without_entries() {
    w->entries = [](int column) { return column == 4 ? QStringList() : quorvel::ScoreEntries(); };
    w->grid->SetCellText(2, 4, "0.5");
    w->ClickCell(2, 4);
    CInPlaceCombo* combo = w->grid->DropDownEditor();
    QVERIFY(combo->IsEditing());
    QCOMPARE(combo->count(), 0);
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(w->grid->CellText(2, 4), "0.5");
  }

  // The list may open to room for every entry plus ten rows, at most eleven rows.
  void drop_down_list_height() {
    CInPlaceCombo* combo = w->grid->OpenDropDown(0, 1, {"a", "b", "c"}, "");
    QVERIFY(combo);
    QCOMPARE(combo->maxVisibleItems(), 13);
    QStringList many;
    for (int i = 0; i < 30; ++i) many << QString::number(i);
    combo = w->grid->OpenDropDown(0, 1, many, "");
    QCOMPARE(combo->maxVisibleItems(), 11);
  }

  // An editor for a column out of view scrolls the grid sideways and sits over the cell.
  void editor_rect_scrolls_sideways() {
    w->grid->setColumnWidth(0, 300);
    w->grid->setColumnWidth(3, 200);
    QScrollBar* bar = w->grid->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    const QRect rect = w->grid->CellEditorRect(1, 3);
    QVERIFY(bar->value() > 0);
    QCOMPARE(rect.width(), 200);
    QCOMPARE(rect.left(), w->grid->columnViewportPosition(3));
    QCOMPARE(rect.right() + 1, w->grid->viewport()->width());
  }

  void double_click_reports_the_cell() {
    QSignalSpy spy(w->grid, &CComboListCtrl::CellDoubleClicked);
    QTest::mouseDClick(w->grid->viewport(), Qt::LeftButton, {}, w->CellCentre(4, 0));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toInt(), 4);
    QCOMPARE(spy[0][1].toInt(), 0);
    const int below = w->grid->rowViewportPosition(5) + 3 * w->grid->rowHeight(5);
    QTest::mouseDClick(w->grid->viewport(), Qt::LeftButton, {}, {40, below});
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy[1][0].toInt(), -1);
  }

  // Each grid has editors of its own: editing in one grid and then in another commits the first
  // grid's edit into the first grid only, and the second edit starts from its own cell.
  void two_grids_have_their_own_editors_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leftAfter");   // the left grid's cell "A" after typing
    QTest::addColumn<QString>("rightAfter");  // the right grid's cell "B" after typing
    QTest::newRow("drop-down") << 1 << "c"
                               << "AC"
                               << "BC";
    QTest::newRow("edit box") << kEditBoxColumn << "2"
                              << "2"
                              << "2";
  }
  void two_grids_have_their_own_editors() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, leftAfter);
    QFETCH(QString, rightAfter);
    TwoGrids g;
    CComboListCtrl* left = g.left->grid;
    CComboListCtrl* right = g.right->grid;
    left->SetCellText(0, column, "A");
    right->SetCellText(0, column, "B");
    const Editor l = EditorFor(left, column);
    const Editor r = EditorFor(right, column);
    QVERIFY(l.widget != r.widget);
    QVERIFY(left->isAncestorOf(l.widget));
    QVERIFY(right->isAncestorOf(r.widget));

    g.left->ClickCell(0, column);
    QVERIFY(l.state->IsEditing());
    QVERIFY(!r.state->IsEditing());
    QTest::keyClicks(l.widget, typed);

    g.right->ClickCell(0, column);
    QCOMPARE(left->CellText(0, column), leftAfter);
    QCOMPARE(right->CellText(0, column), "B");
    QCOMPARE(g.left->edits.size(), 1);
    QVERIFY(g.right->edits.isEmpty());
    QVERIFY(!l.state->IsEditing());
    QVERIFY(r.state->IsEditing());
    QVERIFY(r.widget->hasFocus());
    QCOMPARE(r.state->InitialText(), "B");
    QCOMPARE(r.widget->parentWidget(), right->viewport());
    QTRY_VERIFY(!l.widget->isVisible());
    QVERIFY(r.widget->isVisible());

    QTest::keyClicks(r.widget, typed);
    QTest::keyClick(r.widget, Qt::Key_Return);
    QCOMPARE(right->CellText(0, column), rightAfter);
    QCOMPARE(left->CellText(0, column), leftAfter);
    QCOMPARE(g.right->edits.size(), 1);
    QCOMPARE(g.left->edits.size(), 1);
    QVERIFY(right->hasFocus());
  }

  // A grid destroyed while one of its editors is open takes both editors with it; the open edit
  // is dropped without a report, and the other grid goes on editing.
  void destroying_grid_with_open_editor_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("listOpen");
    QTest::newRow("drop-down") << 1 << false;
    QTest::newRow("drop-down with its list open") << 1 << true;
    QTest::newRow("edit box") << kEditBoxColumn << false;
  }
  void destroying_grid_with_open_editor() {
    QFETCH(int, column);
    QFETCH(bool, listOpen);
    TwoGrids g;
    CComboListCtrl* doomed = g.left->grid;
    QPointer<CInPlaceCombo> combo = doomed->DropDownEditor();
    QPointer<CInPlaceEdit> edit = doomed->EditBoxEditor();
    g.left->ClickCell(0, column);
    const Editor e = EditorFor(doomed, column);
    QVERIFY(e.state->IsEditing());
    QTest::keyClicks(e.widget, "c");
    if (listOpen) {
      combo->showPopup();
      QTRY_VERIFY(combo->view()->isVisible());
    }

    delete doomed;
    QVERIFY(g.left->grid.isNull());
    QVERIFY(combo.isNull());
    QVERIFY(edit.isNull());
    QTest::qWait(20);  // the closes and leaves the editors had queued find nothing
    QVERIFY(g.left->edits.isEmpty());

    g.window.activateWindow();  // the list's window may have been the active one
    QVERIFY(QTest::qWaitForWindowActive(&g.window));
    g.right->grid->SetCellText(0, column, "B");
    g.right->ClickCell(0, column);
    const Editor r = EditorFor(g.right->grid, column);
    QVERIFY(r.state->IsEditing());
    QTest::keyClicks(r.widget, "d");
    QTest::keyClick(r.widget, Qt::Key_Return);
    QCOMPARE(g.right->grid->CellText(0, column), column == kEditBoxColumn ? "d" : "BD");
    QCOMPARE(g.right->edits.size(), 1);
  }

 private:
  std::unique_ptr<GridWindow> w;
};

int RunGridClicksTest(int argc, char** argv) {
  GridClicksTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "grid_clicks_test.moc"
