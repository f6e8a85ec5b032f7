// The answer settings window as the teacher and the main window see it: the grid's start, the
// left panel in single- and multiple-choice mode, Enter and Esc, and what "完成设置" and closing
// hand back.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "tests/ui_answers/test_support.h"
#include "ui/answers/anser_dlg.h"
#include "ui/widgets/control_ids.h"

namespace {

quorvel::QuestionList MakeQuestions(int n) {
  quorvel::QuestionList list;
  for (int i = 0; i < n; ++i) {
    quorvel::QuestionItem q;
    q.name = "q" + std::to_string(i + 1);
    q.optionCount = 4;
    q.boxHeight = 12;
    q.boxWidth = 16;
    q.extraValue = i;
    for (int k = 0; k < 4; ++k) q.bubbles.push_back({20 * k, 10 * i, 0});
    list.push_back(q);
  }
  return list;
}

template <typename T>
T* Control(QWidget* dlg, int id) {
  T* w = dlg->findChild<T*>(ControlName(id));
  if (!w) qFatal("control %d missing", id);
  return w;
}

QStringList Row(const CComboListCtrl* grid, int row) {
  QStringList texts;
  for (int c = 0; c < grid->columnCount(); ++c) texts << grid->CellText(row, c);
  return texts;
}

QList<int> SelectedRows(const CComboListCtrl* grid) {
  QList<int> rows;
  for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows.append(index.row());
  return rows;
}

// The dialog shown, with its controls at hand.
struct Shown {
  explicit Shown(const quorvel::QuestionList& list) : dlg(list) {
    dlg.show();
    active = QTest::qWaitForWindowActive(&dlg);
    grid = Control<CComboListCtrl>(&dlg, 1028);
    question = Control<QComboBox>(&dlg, 1007);
    type = Control<QComboBox>(&dlg, 1008);
    full = Control<QComboBox>(&dlg, 1009);
    partial = Control<QComboBox>(&dlg, 1010);
    finish = Control<QToolButton>(&dlg, 1003);
    sync = Control<QToolButton>(&dlg, 1004);
    for (int k = 0; k < 4; ++k) option[k] = Control<QCheckBox>(&dlg, 1032 + k);
  }
  void Check(char letter) { QTest::mouseClick(option[letter - 'A'], Qt::LeftButton); }
  void ChooseMultiple() {
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);  // a user's change of the type
  }

  CAnserDlg dlg;
  bool active = false;
  CComboListCtrl* grid;
  QComboBox* question;
  QComboBox* type;
  QComboBox* full;
  QComboBox* partial;
  QToolButton* finish;
  QToolButton* sync;
  QCheckBox* option[4];
};

QStringList Texts(const QComboBox* cb) {
  QStringList texts;
  for (int i = 0; i < cb->count(); ++i) texts << cb->itemText(i);
  return texts;
}

}  // namespace

class AnserDlgTest : public QObject {
  Q_OBJECT
 private slots:
  void starts_with_defaults() {
    quorvel::QuestionList list = MakeQuestions(10);
    list[3].keyMask = 5;  // a key set before is not shown
    list[3].fullScore = 2.0f;
    Shown s(list);
    QVERIFY(s.active);
    QCOMPARE(s.dlg.windowTitle(), "答案设置");
    QCOMPARE(s.grid->columnCount(), 5);
    const QStringList headings{"题号", "答案", "全对得分", "漏选得分", "错选得分"};
    for (int c = 0; c < 5; ++c) {
      QCOMPARE(s.grid->horizontalHeaderItem(c)->text(), headings[c]);
      QCOMPARE(s.grid->columnWidth(c), 80);
    }
    QCOMPARE(s.grid->rowCount(), 10);
    for (int r = 0; r < 10; ++r) {
      QCOMPARE(Row(s.grid, r), (QStringList{QString::number(r + 1), "", "1.0", "0.0", "0.0"}));
    }
    QCOMPARE(s.grid->currentRow(), 0);
    QCOMPARE(SelectedRows(s.grid), QList<int>{0});
    QVERIFY(s.grid->hasFocus());

    QCOMPARE(Texts(s.question), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    QCOMPARE(s.question->currentText(), "1");
    QCOMPARE(Texts(s.type), (QStringList{"单选题", "多选题"}));
    QCOMPARE(s.type->currentIndex(), 0);
    QCOMPARE(Texts(s.full), (QStringList{"0.0", "0.5", "1.0", "1.5", "2.0"}));
    QCOMPARE(s.full->currentText(), "1.0");
    QCOMPARE(Texts(s.partial), Texts(s.full));
    QCOMPARE(s.partial->currentText(), "0.0");
    QVERIFY(!s.partial->isEnabled());
    QVERIFY(!s.sync->isEnabled());
    QVERIFY(s.finish->isEnabled());
    QCOMPARE(s.finish->text(), "完成设置");
    QVERIFY(s.sync->text().isEmpty());
    for (QCheckBox* box : s.option) QVERIFY(!box->isChecked());

    bool helpFound = false;
    for (const QLabel* label : s.dlg.findChildren<QLabel*>()) {
      helpFound |= label->text() == CAnserDlg::HelpText();
    }
    QVERIFY(helpFound);
    const QStringList lines = CAnserDlg::HelpText().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], "帮助:");
    QCOMPARE(lines[2], "        2.\"多选题\"设置选项后, 通过按下\"->\"按钮来同步");
  }

  void single_choice_copies_each_click() {
    Shown s(MakeQuestions(10));
    s.grid->SetCellText(0, 4, "1.5");
    s.Check('B');
    QCOMPARE(Row(s.grid, 0), (QStringList{"1", "B", "1.0", "0.0", "1.5"}));  // column 4 untouched
    QVERIFY(!s.option[1]->isChecked());
    QCOMPARE(s.question->currentText(), "2");
    QVERIFY(s.grid->hasFocus());
    QCOMPARE(s.grid->currentRow(), 0);
    QCOMPARE(SelectedRows(s.grid), QList<int>{0});

    // Row 2 gets the points chosen now; the disabled partial list still gives its text.
    s.full->setCurrentIndex(4);
    s.partial->setCurrentIndex(1);
    s.Check('D');
    QCOMPARE(Row(s.grid, 1), (QStringList{"2", "D", "2.0", "0.5", "0.0"}));
    QCOMPARE(SelectedRows(s.grid), QList<int>{1});

    // At the last question the number stays and a further click overwrites the row.
    s.question->setCurrentIndex(9);
    s.Check('A');
    QCOMPARE(s.grid->CellText(9, 1), "A");
    QCOMPARE(s.question->currentText(), "10");
    s.Check('C');
    QCOMPARE(s.grid->CellText(9, 1), "C");
    QCOMPARE(s.question->currentText(), "10");
    for (QCheckBox* box : s.option) QVERIFY(!box->isChecked());
  }

  void written_row_is_scrolled_into_view() {
    Shown s(MakeQuestions(60));
    s.question->setCurrentIndex(49);
    s.Check('A');
    QCOMPARE(s.grid->CellText(49, 1), "A");
    const int top = s.grid->rowViewportPosition(49);
    QVERIFY(top >= 0);
    QVERIFY(top + s.grid->rowHeight(49) <= s.grid->viewport()->height());
  }

  void multiple_choice_copies_with_the_arrow() {
    Shown s(MakeQuestions(10));
    s.Check('A');  // single choice: row 1 gets A
    s.option[2]->setChecked(true);
    s.ChooseMultiple();
    QCOMPARE(s.type->currentIndex(), 1);
    QVERIFY(s.sync->isEnabled());
    QVERIFY(s.partial->isEnabled());
    QVERIFY(!s.option[2]->isChecked());  // a type change clears the boxes, copies nothing
    QCOMPARE(Row(s.grid, 1), (QStringList{"2", "", "1.0", "0.0", "0.0"}));

    s.Check('D');
    s.Check('A');
    QVERIFY(s.option[0]->isChecked());
    QCOMPARE(s.grid->CellText(1, 1), "");  // nothing yet
    s.partial->setCurrentIndex(1);
    QTest::mouseClick(s.sync, Qt::LeftButton);
    QCOMPARE(Row(s.grid, 1), (QStringList{"2", "AD", "1.0", "0.5", "0.0"}));
    QCOMPARE(s.question->currentText(), "3");
    for (QCheckBox* box : s.option) QVERIFY(!box->isChecked());

    // No box checked: nothing changes, not even the question number.
    QTest::mouseClick(s.sync, Qt::LeftButton);
    QCOMPARE(s.question->currentText(), "3");
    QCOMPARE(s.grid->CellText(2, 1), "");

    // Back to single choice.
    s.Check('B');
    s.type->setFocus();
    QTest::keyClick(s.type, Qt::Key_Up);
    QVERIFY(!s.sync->isEnabled());
    QVERIFY(!s.partial->isEnabled());
    QVERIFY(!s.option[1]->isChecked());
    QCOMPARE(s.grid->CellText(2, 1), "");
  }

  void double_click_on_number_targets_question() {
    Shown s(MakeQuestions(10));
    QTest::mouseDClick(s.grid->viewport(), Qt::LeftButton, {},
                       QPoint(40, s.grid->rowViewportPosition(6) + 3));
    QCOMPARE(s.question->currentText(), "7");
    QTest::mouseDClick(s.grid->viewport(), Qt::LeftButton, {},
                       QPoint(120, s.grid->rowViewportPosition(2) + 3));
    QCOMPARE(s.question->currentText(), "7");
    QTRY_VERIFY(!s.grid->DropDownEditor()->view()->isVisible());
    s.Check('C');
    QCOMPARE(s.grid->CellText(6, 1), "C");
  }

  void grid_editors_get_the_dialogs_entries() {
    Shown s(MakeQuestions(4));
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {},
                      QPoint(120, s.grid->rowViewportPosition(1) + 3));
    CInPlaceCombo* combo = s.grid->DropDownEditor();
    QVERIFY(combo->IsEditing());
    QCOMPARE(combo->Entries(), (QStringList{"A", "B", "C", "D", "none"}));
    QTest::keyClick(combo, Qt::Key_Return);
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {},
                      QPoint(360, s.grid->rowViewportPosition(1) + 3));
    QCOMPARE(combo->Column(), 4);
    QCOMPARE(combo->Entries(), (QStringList{"0.0", "0.5", "1.0", "1.5", "2.0"}));
  }

  // Enter and Esc never end the dialog, whichever control has the focus.
  void enter_and_esc_do_nothing() {
    Shown s(MakeQuestions(4));
    QWidget* targets[] = {s.grid, s.option[0], s.finish, s.question, s.type, &s.dlg};
    for (QWidget* target : targets) {
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        target->setFocus();
        QTest::keyClick(target, key);
        QVERIFY2(s.dlg.isVisible(), qPrintable(target->objectName()));
        QCOMPARE(s.dlg.result(), 0);
      }
    }
    QVERIFY(!s.option[0]->isChecked());
    QCOMPARE(s.grid->CellText(0, 1), "");

    // An editor takes them: Esc cancels its edit, the dialog stays.
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {},
                      QPoint(120, s.grid->rowViewportPosition(0) + 3));
    CInPlaceCombo* combo = s.grid->DropDownEditor();
    QTest::keyClicks(combo, "b");
    QTest::keyClick(combo, Qt::Key_Escape);
    QVERIFY(!combo->IsEditing());
    QVERIFY(s.dlg.isVisible());
    QCOMPARE(s.grid->CellText(0, 1), "");
  }

  void finish_writes_rows_with_an_answer() {
    quorvel::QuestionList main = MakeQuestions(5);
    main[2].keyMask = 6;  // set in an earlier session; the row stays empty this time
    main[2].fullScore = 2.0f;
    main[2].partialScore = 1.0f;
    main[2].wrongScore = 0.5f;
    Shown s(main);
    s.ChooseMultiple();
    for (char letter : {'D', 'C', 'A'}) s.Check(letter);
    s.full->setCurrentIndex(3);
    s.partial->setCurrentIndex(1);
    QTest::mouseClick(s.sync, Qt::LeftButton);
    QCOMPARE(Row(s.grid, 0), (QStringList{"1", "ACD", "1.5", "0.5", "0.0"}));
    s.grid->SetCellText(1, 1, "B");
    s.grid->SetCellText(1, 4, "2.0");

    // Row 4 is still being edited when "完成设置" is clicked: the edit counts.
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {},
                      QPoint(120, s.grid->rowViewportPosition(3) + 3));
    QTest::keyClicks(s.grid->DropDownEditor(), "c");
    QTest::mouseClick(s.finish, Qt::LeftButton);
    QCOMPARE(s.dlg.result(), int(QDialog::Accepted));
    QVERIFY(!s.dlg.isVisible());

    const quorvel::QuestionList& copy = s.dlg.m_questionsCopy;
    QCOMPARE(copy[0].keyMask, 13);
    QCOMPARE(copy[0].fullScore, 1.5f);
    QCOMPARE(copy[0].partialScore, 0.5f);
    QCOMPARE(copy[0].wrongScore, 0.0f);
    QCOMPARE(copy[1].keyMask, 2);
    QCOMPARE(copy[1].fullScore, 1.0f);
    QCOMPARE(copy[1].wrongScore, 2.0f);
    QCOMPARE(copy[3].keyMask, 4);
    // Rows without an answer keep what the records held.
    QCOMPARE(copy[2].keyMask, 6);
    QCOMPARE(copy[2].fullScore, 2.0f);
    QCOMPARE(copy[2].partialScore, 1.0f);
    QCOMPARE(copy[2].wrongScore, 0.5f);
    QCOMPARE(copy[4].keyMask, 0);
    QCOMPARE(copy[4].fullScore, 0.0f);
    // Nothing else of a record changes.
    for (size_t i = 0; i < copy.size(); ++i) {
      QCOMPARE(copy[i].name, main[i].name);
      QCOMPARE(copy[i].extraValue, main[i].extraValue);
      QCOMPARE(copy[i].bubbles.size(), main[i].bubbles.size());
      QCOMPARE(copy[i].bubbles[3].x, main[i].bubbles[3].x);
      QCOMPARE(copy[i].gainedScore, main[i].gainedScore);
    }
  }

  // The main window's use: exec(), then take the copy only on OK.
  void main_window_takes_the_copy_only_on_ok_data() {
    QTest::addColumn<bool>("finish");
    QTest::newRow("完成设置") << true;
    QTest::newRow("close box") << false;
  }
  void main_window_takes_the_copy_only_on_ok() {
    QFETCH(bool, finish);
    quorvel::QuestionList main = MakeQuestions(3);
    main[1].keyMask = 1;
    main[1].fullScore = 2.0f;
    CAnserDlg dlg(main, nullptr);
    QTimer::singleShot(0, &dlg, [&] {
      Control<QCheckBox>(&dlg, 1033)->click();  // single choice: row 1 gets B
      if (finish) {
        Control<QToolButton>(&dlg, 1003)->click();
      } else {
        dlg.close();
      }
    });
    const bool accepted = dlg.exec() == QDialog::Accepted;
    QCOMPARE(accepted, finish);
    if (accepted) main = dlg.m_questionsCopy;
    QCOMPARE(main[0].keyMask, finish ? 2 : 0);
    QCOMPARE(main[0].fullScore, finish ? 1.0f : 0.0f);
    QCOMPARE(main[1].keyMask, 1);
    QCOMPARE(main[1].fullScore, 2.0f);
  }
};

int RunAnserDlgTest(int argc, char** argv) {
  AnserDlgTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "anser_dlg_test.moc"
