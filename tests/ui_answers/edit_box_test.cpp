// The grid's edit box: which typed characters and pastes it takes, and what Enter and Esc leave
// in the cell.
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include "tests/ui_answers/test_support.h"

class EditBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    w = std::make_unique<GridWindow>(6, 4);  // column 4 takes the edit box
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->grid->SetCellText(1, 4, "0.5");
  }
  void cleanup() { w.reset(); }

  void opens_over_the_cell_with_its_text_selected() {
    w->grid->SetAllowedEditChars("0123456789.");
    w->ClickCell(1, 4);
    CInPlaceEdit* edit = w->grid->EditBoxEditor();
    QVERIFY(edit->IsEditing());
    QVERIFY(edit->hasFocus());
    QVERIFY(w->asked.isEmpty());  // only drop-downs ask for entries
    QCOMPARE(edit->text(), "0.5");
    QCOMPARE(edit->selectedText(), "0.5");
    QCOMPARE(edit->AllowedChars(), "0123456789.");
    QCOMPARE(edit->geometry().left(), w->grid->columnViewportPosition(4));
    QCOMPARE(edit->geometry().width(), 80);
    QVERIFY(!edit->hasFrame());
  }

  void typing_keeps_only_allowed_characters() {
    w->grid->SetAllowedEditChars("0123456789.");
    w->ClickCell(1, 4);
    CInPlaceEdit* edit = w->grid->EditBoxEditor();
    QTest::keyClicks(edit, "1a.x5");
    QCOMPARE(edit->text(), "1.5");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), "1.");
    QTest::keyClick(edit, Qt::Key_Left);  // keys that type nothing are not filtered
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), "1");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->grid->CellText(1, 4), "1");
    QCOMPARE(w->cellWhenReported, QStringList{"1"});
  }

  void without_allowed_characters_every_character_types() {
    w->ClickCell(1, 4);
    CInPlaceEdit* edit = w->grid->EditBoxEditor();
    QTest::keyClicks(edit, "Ab;");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->grid->CellText(1, 4), "Ab;");  // no letter rules in the edit box
  }

  void paste_rule_data() {
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::newRow("allowed text") << "0123456789."
                                  << "2.5"
                                  << "2.5";
    QTest::newRow("one character refused") << "0123456789."
                                           << "2x"
                                           << "";
    QTest::newRow("no allowed set refuses every paste") << ""
                                                        << "25"
                                                        << "";
  }
  void paste_rule() {
    QFETCH(QString, allowed);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    w->grid->SetAllowedEditChars(allowed);
    QGuiApplication::clipboard()->setText(clipboard);
    w->ClickCell(1, 4);
    CInPlaceEdit* edit = w->grid->EditBoxEditor();
    QTest::keyClick(edit, Qt::Key_Backspace);  // empty the box
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), after);
  }

  void esc_restores_enter_keeps() {
    w->grid->SetAllowedEditChars("0123456789.");
    w->ClickCell(1, 4);
    CInPlaceEdit* edit = w->grid->EditBoxEditor();
    QTest::keyClicks(edit, "2");
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->IsEditing());
    QVERIFY(w->grid->hasFocus());
    QCOMPARE(w->grid->CellText(1, 4), "0.5");
    QTRY_VERIFY(!edit->isVisible());

    w->ClickCell(1, 4);
    QVERIFY(!edit->Cancelled());
    QTest::keyClicks(edit, "2");
    QTest::keyClick(edit, Qt::Key_Enter);
    QCOMPARE(w->grid->CellText(1, 4), "2");
    QCOMPARE(w->edits.size(), 2);
  }

 private:
  std::unique_ptr<GridWindow> w;
};

int RunEditBoxTest(int argc, char** argv) {
  EditBoxTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "edit_box_test.moc"
