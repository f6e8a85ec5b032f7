// What the drop-down editor leaves in a cell: the cell's text before, what the user does in the
// editor, the text after. Every case goes through a real click, a real editor and its commit.
#include <QtTest>

#include "tests/template/comma_locale.h"
#include "tests/ui_answers/test_support.h"

namespace {

// How the edit ends. "pick X": X chosen from the opened list. "type X+enter" / "type X+esc": the
// closed list moved to the entry starting with X by typing, then Enter or Esc. "enter", "esc":
// left without a choice. "popup-esc": the list opened and dismissed with Esc.
void Act(CInPlaceCombo* combo, const QString& action) {
  if (action.startsWith("pick ")) {
    PickEntry(combo, action.mid(5));
  } else if (action.startsWith("type ")) {
    const QStringList parts = action.mid(5).split('+');
    QTest::keyClicks(combo, parts[0]);
    QTest::keyClick(combo, parts[1] == "esc" ? Qt::Key_Escape : Qt::Key_Return);
  } else if (action == "enter") {
    QTest::keyClick(combo, Qt::Key_Return);
  } else if (action == "esc") {
    QTest::keyClick(combo, Qt::Key_Escape);
  } else if (action == "popup-esc") {
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QTRY_VERIFY(!combo->view()->isVisible());
    combo->window()->activateWindow();  // as PickEntry does
    QVERIFY(QTest::qWaitForWindowActive(combo->window()));
  } else {
    QFAIL(qPrintable("unknown action " + action));
  }
}

}  // namespace

class DropDownRulesTest : public QObject {
  Q_OBJECT
 private slots:
  void commit_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after");
    // Letters join the cell's letters in alphabetical order and are never removed one by one.
    QTest::newRow("A + C") << 1 << "A"
                           << "pick C"
                           << "AC";
    QTest::newRow("C + A") << 1 << "C"
                           << "pick A"
                           << "AC";
    QTest::newRow("AC + C") << 1 << "AC"
                            << "pick C"
                            << "AC";
    QTest::newRow("AC + A") << 1 << "AC"
                            << "pick A"
                            << "AC";
    QTest::newRow("BD + A") << 1 << "BD"
                            << "pick A"
                            << "ABD";
    QTest::newRow("A + A") << 1 << "A"
                           << "pick A"
                           << "A";
    QTest::newRow("empty + B") << 1 << ""
                               << "pick B"
                               << "B";
    QTest::newRow("A + typed c") << 1 << "A"
                                 << "type c+enter"
                                 << "AC";
    // "none" empties the cell, even when Esc follows.
    QTest::newRow("ABD + none") << 1 << "ABD"
                                << "pick none"
                                << "";
    QTest::newRow("empty + none") << 1 << ""
                                  << "pick none"
                                  << "";
    QTest::newRow("AC typed n, Esc") << 1 << "AC"
                                     << "type n+esc"
                                     << "";
    // Leaving without a choice keeps the cell; a single letter is pre-selected and stays.
    QTest::newRow("empty, Enter") << 1 << ""
                                  << "enter"
                                  << "";
    QTest::newRow("AC, Enter") << 1 << "AC"
                               << "enter"
                               << "AC";
    QTest::newRow("B, Enter") << 1 << "B"
                              << "enter"
                              << "B";
    QTest::newRow("BC, list dismissed") << 1 << "BC"
                                        << "popup-esc"
                                        << "BC";
    // Esc restores the text the cell had when the editor opened.
    QTest::newRow("AC, Esc") << 1 << "AC"
                             << "esc"
                             << "AC";
    QTest::newRow("AC typed c, Esc") << 1 << "AC"
                                     << "type c+esc"
                                     << "AC";
    QTest::newRow("B typed a, Esc") << 1 << "B"
                                    << "type a+esc"
                                    << "B";
    // Point texts replace the cell as chosen.
    QTest::newRow("1.0 -> 2.0") << 2 << "1.0"
                                << "pick 2.0"
                                << "2.0";
    QTest::newRow("0.0 -> 0.5") << 4 << "0.0"
                                << "pick 0.5"
                                << "0.5";
    QTest::newRow("1.0, Enter") << 2 << "1.0"
                                << "enter"
                                << "1.0";
    QTest::newRow("1.0 typed 1.5, Esc") << 3 << "1.0"
                                        << "type 1.5+esc"
                                        << "1.0";
  }

  void commit() {
    QFETCH(int, column);
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, after);
    GridWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.grid->SetCellText(2, column, before);

    w.ClickCell(2, column);
    CInPlaceCombo* combo = w.grid->DropDownEditor();
    QVERIFY(combo->IsEditing());
    QCOMPARE(combo->InitialText(), before);
    Act(combo, action);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY(!combo->IsEditing());

    QCOMPARE(w.grid->CellText(2, column), after);
    QCOMPARE(w.edits.size(), 1);
    QCOMPARE(w.edits[0].row, 2);
    QCOMPARE(w.edits[0].column, column);
    QCOMPARE(w.edits[0].text, after);
    QCOMPARE(w.cellWhenReported, QStringList{after});  // set before the owner is told
    QCOMPARE(w.reportedIds, QList<int>{1028});
    QTRY_VERIFY(w.grid->hasFocus());
    QTRY_VERIFY(!combo->isVisible());
  }

  // The editor opens with the first entry that begins with the cell's text, case ignored.
  void preselection_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("selected");
    QTest::newRow("letter") << 1 << "C"
                            << "C";
    QTest::newRow("lower case") << 1 << "d"
                                << "D";
    QTest::newRow("two letters") << 1 << "AC"
                                 << "";
    QTest::newRow("empty") << 1 << ""
                           << "";
    QTest::newRow("prefix of none") << 1 << "no"
                                    << "none";
    QTest::newRow("points") << 2 << "1.5"
                            << "1.5";
    QTest::newRow("prefix of points") << 3 << "2"
                                      << "2.0";
    QTest::newRow("no such points") << 4 << "3.0"
                                    << "";
  }

  void preselection() {
    QFETCH(int, column);
    QFETCH(QString, cell);
    QFETCH(QString, selected);
    GridWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.grid->SetCellText(0, column, cell);
    w.ClickCell(0, column);
    CInPlaceCombo* combo = w.grid->DropDownEditor();
    QVERIFY(combo->IsEditing());
    QCOMPARE(combo->Entries(), w.entries(column));
    QCOMPARE(combo->count(), combo->Entries().size());
    QCOMPARE(combo->currentText(), selected);
    QCOMPARE(combo->currentIndex() < 0, selected.isEmpty());
  }

  // A cell's key and points as the dialog reads them.
  void key_and_points() {
    QCOMPARE(quorvel::AnswerKeyMask("ACD"), 13);
    QCOMPARE(quorvel::AnswerKeyMask("B"), 2);
    QCOMPARE(quorvel::AnswerKeyMask(""), 0);
    QCOMPARE(quorvel::AnswerKeyMask("xDy"), 8);  // a letter counts wherever it stands
    QCOMPARE(quorvel::AnswerKeyMask("acd"), 0);  // capital letters only
    QCOMPARE(quorvel::CellPoints("1.5"), 1.5f);
    QCOMPARE(quorvel::CellPoints("0.5"), 0.5f);
    QCOMPARE(quorvel::CellPoints(" +2.0"), 2.0f);
    QCOMPARE(quorvel::CellPoints("-1.5"), -1.5f);
    QCOMPARE(quorvel::CellPoints("1.5 points"), 1.5f);  // the leading number, as atof
    QCOMPARE(quorvel::CellPoints("1,5"), 1.0f);         // never a decimal comma
    QCOMPARE(quorvel::CellPoints("none"), 0.0f);
    QCOMPARE(quorvel::CellPoints(""), 0.0f);
    QCOMPARE(quorvel::CellPoints("+-1"), 0.0f);
    QCOMPARE(quorvel::CellPoints("1e999"), 0.0f);  // out of range reads as no number
  }

  // On a German desktop the grid's "1.5" is still one and a half points, and "1,5" still 1.
  void points_under_a_decimal_comma_locale() {
    const quorvel::test_support::CommaLocale comma;
    QVERIFY2(comma.active(), "no locale with a decimal comma (install locales-all)");
    for (const QString& entry : quorvel::ScoreEntries()) {
      QCOMPARE(quorvel::CellPoints(entry), entry.toFloat());  // QString reads "." everywhere
    }
    QCOMPARE(quorvel::CellPoints("1.5"), 1.5f);
    QCOMPARE(quorvel::CellPoints("1,5"), 1.0f);
  }
};

int RunDropDownRulesTest(int argc, char** argv) {
  DropDownRulesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drop_down_rules_test.moc"
