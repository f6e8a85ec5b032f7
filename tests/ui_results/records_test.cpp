// The records tab as the teacher uses it: newest record on top with its score, number and name;
// the record that counts told apart from the ones a later record replaced; a live record marked;
// a corrected letter scored again in the table and in the book; a record removed only after the
// teacher agreed.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "results/roster.h"
#include "tests/ui_results/test_support.h"
#include "ui/results/records_tab.h"
#include "ui/results/results_window.h"
#include "ui/results/sheet_view.h"
#include "ui/widgets/message_box.h"

using namespace quorvel;
using namespace quorvel::ui;
using namespace quorvel::ui::testing;

class RecordsTest : public MessageCatchingTest {
  Q_OBJECT

  static QString Cell(const RecordsTab* tab, int row, int column) {
    const QTableWidgetItem* item = tab->table()->item(row, column);
    return item ? item->text() : QString();
  }

 private slots:

  void newestFirstWithScoreAndNumber() {
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    b.Add("1002", {"A", "-", "C", "A"});
    b.Add("1003", {"B", "B", "-", "-"});
    ResultsWindow w(b.book());
    RecordsTab* tab = w.records();
    QCOMPARE(w.examChooser()->currentText(), QStringLiteral("期中测验"));
    QCOMPARE(tab->table()->rowCount(), 3);
    const QString numbers[] = {"1003", "1002", "1001"};
    const QString scores[] = {"1.0", "2.0", "4.0"};
    for (int r = 0; r < 3; ++r) {
      QCOMPARE(Cell(tab, r, kNumberColumn), numbers[r]);
      QCOMPARE(Cell(tab, r, kScoreColumn), scores[r]);
    }
    QCOMPARE(Cell(tab, 1, kAnswersColumn), QStringLiteral("A - C A"));
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3 条记录，3 份计分"));
    QVERIFY(messages_.isEmpty());
  }

  void recordThatCountsIsToldApart() {
    TestBook b;
    const results::SheetRecord first = b.Add("1001", {"A", "-", "-", "-"});
    b.Add("1001", {"A", "B", "-", "-"});  // graded again: this one counts
    ResultsWindow w(b.book());
    RecordsTab* tab = w.records();
    QCOMPARE(Cell(tab, 0, kStatusColumn), QStringLiteral("计分"));
    QCOMPARE(Cell(tab, 1, kStatusColumn), QStringLiteral("不计"));
    QCOMPARE(tab->SheetAt(1), first.id);
    QCOMPARE(tab->table()->item(1, kScoreColumn)->foreground().color(), kReplacedText);
    QVERIFY(tab->table()->item(0, kScoreColumn)->foreground().color() != kReplacedText);
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("2 条记录，1 份计分"));
    // Only the record that counts can be corrected: a correction of the earlier one would
    // count in place of the later grading.
    tab->table()->selectRow(1);
    QVERIFY(!tab->correctButton()->isEnabled());
    tab->lettersEdit()->setText(QStringLiteral("A"));
    tab->lettersEdit()->returnPressed();
    QCOMPARE(b.Sheets().size(), size_t{2});
    tab->table()->selectRow(0);
    QVERIFY(tab->correctButton()->isEnabled());
  }

  void liveRecordGoesOnTopMarked() {
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    ResultsWindow w(b.book());
    const results::Exam other = b.AddExam("单元测验");
    const results::SheetRecord r = b.Add("1002", {"A", "B", "-", "-"});
    w.RecordAdded(r.id);
    RecordsTab* tab = w.records();
    QCOMPARE(tab->table()->rowCount(), 2);
    QCOMPARE(tab->SheetAt(0), r.id);
    QCOMPARE(tab->table()->currentRow(), 0);
    QCOMPARE(tab->table()->item(0, kNumberColumn)->background().color(), kLatestRecordFill);
    QVERIFY(tab->table()->item(1, kNumberColumn)->background().color() != kLatestRecordFill);
    // The new exam is in the chooser now, and the record's exam stays the one shown.
    QVERIFY(w.examChooser()->findText(QString::fromStdString(other.name)) >= 0);
    QCOMPARE(w.examId(), b.exam().id);
    // Choosing the row shows the record's picture.
    QVERIFY(!tab->view()->picture().isNull());
    QCOMPARE(tab->view()->picture().size(), QSize(kPictureWidth, kPictureHeight));
  }

  // quorvel-grade writes to the book through a connection of its own while the window is open.
  void examsAddedElsewhereShowOnShowAndActivation() {
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    ResultsWindow w(b.book());
    std::string error;
    std::unique_ptr<results::Book> other =
        results::Book::Open(b.book().path(), results::BookMode::kWrite, &error);
    QVERIFY2(other, error.c_str());
    auto addExam = [&](const std::string& name) {
      results::Exam exam;
      results::ExamKey key;
      QVERIFY2(results::OpenExam(*other, name, "sheet.jpg.dat", "fnv1a64:0000000000000001", exam,
                                 &error) &&
                   results::RecordKey(*other, exam.id, b.key().questions, key, &error),
               error.c_str());
    };
    addExam("补考");
    QCOMPARE(w.examChooser()->findText(QStringLiteral("补考")), -1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.examChooser()->findText(QStringLiteral("补考")) >= 0);
    QCOMPARE(w.examId(), b.exam().id);  // the exam shown stays

    // Hidden and shown again, and activated while shown.
    w.hide();
    addExam("周测");
    w.show();
    QVERIFY(w.examChooser()->findText(QStringLiteral("周测")) >= 0);
    addExam("月考");
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    QVERIFY(w.examChooser()->findText(QStringLiteral("月考")) >= 0);

    // A record the window was not told about appears in the exam's table on activation.
    QCOMPARE(w.records()->table()->rowCount(), 1);
    const results::SheetRecord added = b.Add("1002", {"A", "-", "-", "-"});
    QApplication::sendEvent(&w, &activate);
    QCOMPARE(w.records()->table()->rowCount(), 2);
    QCOMPARE(w.records()->SheetAt(0), added.id);
    QVERIFY(messages_.isEmpty());
  }

  // A click on a header sorts by that column (scores as numbers: 10 above 9), a second click
  // turns the order; the search box keeps the rows whose number or name it finds.
  void headerClickSortsAndSearchFilters() {
    TestBook b(12);
    std::vector<std::string> all;
    for (int q = 0; q < 12; ++q) all.push_back(std::string(1, static_cast<char>('A' + q % 4)));
    std::vector<std::string> nine = all, two = all;
    for (int q = 9; q < 12; ++q) nine[q] = "-";
    for (int q = 2; q < 12; ++q) two[q] = "-";
    b.Add("2003", nine);                                   // 9 points
    const results::SheetRecord best = b.Add("1001", all);  // 12
    b.Add("3002", two);                                    // 2
    ResultsWindow w(b.book());
    w.show();
    RecordsTab* tab = w.records();
    QHeaderView* header = tab->table()->horizontalHeader();
    auto column = [&](int c) {
      QStringList cells;
      for (int r = 0; r < tab->table()->rowCount(); ++r) {
        if (!tab->table()->isRowHidden(r)) cells << Cell(tab, r, c);
      }
      return cells;
    };
    auto click = [&](int c) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    };
    QCOMPARE(column(kNumberColumn), (QStringList{"3002", "1001", "2003"}));  // newest first
    click(kScoreColumn);
    const QStringList up{"2.0", "9.0", "12.0"};
    const QStringList down{"12.0", "9.0", "2.0"};
    const QStringList first = column(kScoreColumn);
    QVERIFY2(first == up || first == down, qPrintable(first.join(' ')));
    click(kScoreColumn);
    QCOMPARE(column(kScoreColumn), first == up ? down : up);
    click(kNumberColumn);
    const QStringList numbers = column(kNumberColumn);
    QVERIFY2(numbers == (QStringList{"1001", "2003", "3002"}) ||
                 numbers == (QStringList{"3002", "2003", "1001"}),
             qPrintable(numbers.join(' ')));
    // The row's record goes with its row.
    QCOMPARE(tab->SheetAt(numbers.indexOf("1001")), best.id);

    QTest::keyClicks(tab->searchEdit(), QStringLiteral("200"));
    QCOMPARE(column(kNumberColumn), QStringList{"2003"});
    tab->searchEdit()->setText(QStringLiteral("9999"));
    QCOMPARE(column(kNumberColumn), QStringList{});
    tab->searchEdit()->clear();
    QCOMPARE(column(kNumberColumn).size(), 3);
    // The sort and the search stay when the book is read again.
    tab->searchEdit()->setText(QStringLiteral("1001"));
    tab->Reload();
    QCOMPARE(column(kNumberColumn), QStringList{"1001"});
  }

  // Sheets read with a form mark: the form column shows each one's form, sorts by it, and the
  // form list keeps only the rows of one form; an exam without form marks shows neither.
  void formsAreShownSortedAndFiltered() {
    TestBook b;
    results::ExamKey keyB;
    std::string error;
    QVERIFY(results::RecordFormKey(b.book(), b.exam().id, 1, b.key().questions, keyB, &error));
    b.Add("1001", {"A", "B", "C", "D"}, 0);
    b.Add("1002", {"A", "B", "-", "-"}, 1);
    b.Add("1003", {"A", "-", "-", "-"}, 0);
    ResultsWindow w(b.book());
    w.show();
    RecordsTab* tab = w.records();
    QVERIFY(!tab->table()->isColumnHidden(kFormColumn));
    QVERIFY(tab->formFilter()->isVisible());
    auto shown = [&](int c) {
      QStringList cells;
      for (int r = 0; r < tab->table()->rowCount(); ++r) {
        if (!tab->table()->isRowHidden(r)) cells << Cell(tab, r, c);
      }
      return cells;
    };
    QCOMPARE(shown(kFormColumn), (QStringList{"A", "B", "A"}));
    QCOMPARE(tab->formFilter()->count(), 3);  // every form, A, B
    tab->formFilter()->setCurrentIndex(tab->formFilter()->findText("B"));
    QCOMPARE(shown(kNumberColumn), QStringList{"1002"});
    tab->Reload();  // the choice stays when the book is read again
    QCOMPARE(shown(kNumberColumn), QStringList{"1002"});
    tab->formFilter()->setCurrentIndex(0);
    tab->table()->sortItems(kFormColumn, Qt::DescendingOrder);
    QCOMPARE(shown(kFormColumn), (QStringList{"B", "A", "A"}));

    TestBook plain;
    plain.Add("1001", {"A", "B", "C", "D"});
    ResultsWindow without(plain.book());
    without.show();
    QVERIFY(without.records()->table()->isColumnHidden(kFormColumn));
    QVERIFY(!without.records()->formFilter()->isVisible());
  }

  void searchFindsANameFromTheRoster() {
    TestBook b;
    std::string error;
    results::RosterImport imported;
    QVERIFY2(results::ImportRoster(b.book(), {{"1001", "王小明", "一班"}, {"1002", "李华", "一班"}},
                                   imported, &error),
             error.c_str());
    b.Add("1001", {"A", "B", "C", "D"});
    b.Add("1002", {"A", "-", "-", "-"});
    ResultsWindow w(b.book());
    RecordsTab* tab = w.records();
    tab->searchEdit()->setText(QStringLiteral("小明"));
    QVERIFY(tab->table()->isRowHidden(tab->RowOf(b.Sheets()[1].id)));
    QVERIFY(!tab->table()->isRowHidden(tab->RowOf(b.Sheets()[0].id)));
  }

  void examIsRenamedFromTheWindow() {
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    ScriptedHooks hooks;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    hooks.typed = QStringLiteral("  三年级期中  ");
    QTest::mouseClick(w.renameButton(), Qt::LeftButton);
    QCOMPARE(hooks.asked, QStringList{QStringLiteral("“期中测验”的新名字：")});
    QCOMPARE(w.examChooser()->currentText(), QStringLiteral("三年级期中"));
    QCOMPARE(w.examId(), b.exam().id);
    QCOMPARE(w.records()->table()->rowCount(), 1);
    results::Exam found;
    std::string error;
    QCOMPARE(results::FindExam(b.book(), "三年级期中", found, &error), results::Found::kYes);
    QCOMPARE(found.id, b.exam().id);
    QVERIFY(messages_.isEmpty());

    // The name of the other exam is refused, and nothing changes.
    hooks.typed = QStringLiteral("上学期测验");
    QTest::mouseClick(w.renameButton(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QStringLiteral("已经有一次考试叫“上学期测验”，换一个名字。")});
    QCOMPARE(w.examChooser()->currentText(), QStringLiteral("三年级期中"));
    QCOMPARE(w.examChooser()->findText(QStringLiteral("上学期测验")) >= 0, true);
    QCOMPARE(w.examChooser()->count(), 2);
    // Cancelled: no change and no message.
    messages_.clear();
    hooks.typed.clear();
    QTest::mouseClick(w.renameButton(), Qt::LeftButton);
    QCOMPARE(w.examChooser()->currentText(), QStringLiteral("三年级期中"));
    QVERIFY(messages_.isEmpty());
  }

  void examIsRegradedWithItsLatestKey() {
    TestBook b;
    const results::SheetRecord old = b.Add("1001", {"A", "B", "C", "C"});  // 3 of A B C D
    // The key of question 4 is mended to C after the sheet was graded.
    results::ExamKey mended;
    std::vector<results::KeyQuestion> questions = b.key().questions;
    questions[3].keyMask = Mask("C");
    std::string error;
    QVERIFY2(results::RecordKey(b.book(), b.exam().id, questions, mended, &error), error.c_str());
    ScriptedHooks hooks;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    RecordsTab* tab = w.records();
    QCOMPARE(Cell(tab, 0, kScoreColumn), QStringLiteral("3.0"));

    hooks.confirmAnswer = false;
    QTest::mouseClick(w.regradeButton(), Qt::LeftButton);
    QCOMPARE(hooks.asked.size(), 1);
    QCOMPARE(b.Sheets().size(), size_t{1});

    hooks.confirmAnswer = true;
    QTest::mouseClick(w.regradeButton(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QStringLiteral("重新评分了 1 份记录。")});
    QCOMPARE(tab->table()->rowCount(), 2);
    QCOMPARE(Cell(tab, 0, kScoreColumn), QStringLiteral("4.0"));
    QCOMPARE(Cell(tab, 0, kStatusColumn), QStringLiteral("计分"));
    QCOMPARE(Cell(tab, 1, kStatusColumn), QStringLiteral("不计"));
    const std::vector<results::SheetRecord> sheets = b.Sheets();
    QCOMPARE(sheets.back().keyId, mended.id);
    QCOMPARE(sheets.back().replaces, old.id);

    // Nothing left to regrade.
    messages_.clear();
    QTest::mouseClick(w.regradeButton(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QStringLiteral("所有记录都已经按最新的答案评分。")});
    QCOMPARE(b.Sheets().size(), size_t{2});
  }

  void correctingALetterScoresAgain() {
    TestBook b;
    const results::SheetRecord r = b.Add("1001", {"A", "C", "C", "D"});  // question 2 wrong
    ResultsWindow w(b.book());
    RecordsTab* tab = w.records();
    tab->table()->selectRow(0);
    tab->questionBox()->setValue(2);
    QCOMPARE(tab->lettersEdit()->text(), QStringLiteral("C"));
    tab->lettersEdit()->setText(QStringLiteral("b"));
    QTest::mouseClick(tab->correctButton(), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));

    QCOMPARE(tab->table()->rowCount(), 2);
    QCOMPARE(Cell(tab, 0, kScoreColumn), QStringLiteral("4.0"));
    QCOMPARE(Cell(tab, 0, kAnswersColumn), QStringLiteral("A B C D"));
    QCOMPARE(Cell(tab, 0, kStatusColumn), QStringLiteral("计分，已改正"));
    QCOMPARE(Cell(tab, 1, kScoreColumn), QStringLiteral("3.0"));
    QCOMPARE(Cell(tab, 1, kStatusColumn), QStringLiteral("不计"));

    const std::vector<results::SheetRecord> sheets = b.Sheets();
    QCOMPARE(sheets.size(), size_t{2});
    const results::SheetRecord& c = sheets.back();
    QCOMPARE(c.replaces, r.id);
    QCOMPARE(c.score, 4.0f);
    QCOMPARE(c.review, results::Review::kCorrected);
    QCOMPARE(c.answers[1].markedMask, Mask("B"));
    QCOMPARE(c.answers[1].readMask, Mask("C"));
    QCOMPARE(c.answers[1].points, 1.0f);
  }

  void wrongLettersAreRefused() {
    TestBook b;
    b.Add("1001", {"A", "C", "C", "D"});
    ResultsWindow w(b.book());
    RecordsTab* tab = w.records();
    tab->table()->selectRow(0);
    tab->lettersEdit()->setText(QStringLiteral("E"));  // four options: A to D
    QTest::mouseClick(tab->correctButton(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QStringLiteral("“E”不是第 1 题的选项字母。")});
    QCOMPARE(b.Sheets().size(), size_t{1});
  }

  void removingAsksFirst() {
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    const results::SheetRecord doomed = b.Add("1002", {"A", "-", "-", "-"});
    ScriptedHooks hooks;
    hooks.confirmAnswer = false;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    RecordsTab* tab = w.records();
    tab->table()->selectRow(0);
    QTest::mouseClick(tab->removeButton(), Qt::LeftButton);
    QCOMPARE(hooks.asked, QStringList{QStringLiteral("删除 1002 的这条记录？删除后不能恢复。")});
    QVERIFY(hooks.removed.empty());
    QCOMPARE(tab->table()->rowCount(), 2);

    hooks.confirmAnswer = true;
    QTest::mouseClick(tab->removeButton(), Qt::LeftButton);
    QCOMPARE(hooks.removed, std::vector<int64_t>{doomed.id});
    QCOMPARE(tab->table()->rowCount(), 1);
    QCOMPARE(Cell(tab, 0, kNumberColumn), QStringLiteral("1001"));
    QCOMPARE(b.Sheets().size(), size_t{1});
    QVERIFY(messages_.isEmpty());
  }

  void removingGoesThroughTheBookLatestRecordFirst() {
    TestBook b;
    const results::SheetRecord read = b.Add("1001", {"A", "B", "C", "D"});
    results::SheetRecord corrected;
    std::string error;
    QVERIFY(results::CorrectSheet(b.book(), read.id, {"1001", {Mask("A"), Mask("B"), 0, 0}},
                                  corrected, &error));
    ResultsWindow w(b.book());
    ResultsHooks hooks = DefaultResultsHooks();
    hooks.confirm = [](QWidget*, const QString&) { return true; };
    w.SetHooks(hooks);
    RecordsTab* tab = w.records();
    QCOMPARE(tab->table()->rowCount(), 2);

    // The record as read (below its correction) cannot go while the correction stands.
    tab->table()->selectRow(1);
    QTest::mouseClick(tab->removeButton(), Qt::LeftButton);
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith(QStringLiteral("记录没有删除：")), qPrintable(messages_[0]));
    // Said in the window's language, naming both records.
    QVERIFY2(
        messages_[0].endsWith(QStringLiteral("：第 %1 号记录已被第 %2 号记录取代，请先删除那一条。"
                                             "什么也没有删除。")
                                  .arg(read.id)
                                  .arg(corrected.id)),
        qPrintable(messages_[0]));
    QCOMPARE(tab->table()->rowCount(), 2);

    // The correction goes; the record as read is the one that counts again.
    messages_.clear();
    tab->table()->selectRow(0);
    QTest::mouseClick(tab->removeButton(), Qt::LeftButton);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(tab->table()->rowCount(), 1);
    QCOMPARE(b.Sheets().size(), size_t{1});
    QCOMPARE(b.Sheets()[0].id, read.id);
  }
};

int RunRecordsTest(int argc, char** argv) {
  RecordsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "records_test.moc"
