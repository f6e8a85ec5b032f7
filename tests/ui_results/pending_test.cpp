// The needs-a-look list: a sheet grading was unsure of waits with its unclear questions framed
// on its picture; the letters the teacher picks (or the reading, confirmed) go into the book.
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "results/pending.h"
#include "tests/ui_results/test_support.h"
#include "ui/results/pending_tab.h"
#include "ui/results/records_tab.h"
#include "ui/results/results_window.h"
#include "ui/results/sheet_view.h"
#include "ui/widgets/message_box.h"

using namespace quorvel;
using namespace quorvel::ui;
using namespace quorvel::ui::testing;

namespace {

// Question q's row of boxes on SheetPicture().
QuestionBox BoxOf(int q) {
  return {35, 35 + q * 50, 120, 30};
}

// Read A, ?, C, D with question 2 unclear (read as "BC"); number 1007.
PendingSheet Unsure(const TestBook& b) {
  PendingSheet s;
  s.examId = b.exam().id;
  s.keyId = b.key().id;
  s.studentNumber = "1007";
  s.source = "test camera";
  s.readMasks = {Mask("A"), Mask("BC"), Mask("C"), Mask("D")};
  s.uncertain = {1};
  s.png = Png(SheetPicture());
  for (int q = 0; q < 4; ++q) s.boxes.push_back(BoxOf(q));
  return s;
}

// A sheet read A, A, A, A under `number` that meets the record `other`.
PendingSheet Meeting(const TestBook& b, const std::string& number, results::WaitReason reason,
                     int64_t other) {
  PendingSheet s = Unsure(b);
  s.studentNumber = number;
  s.readMasks = {Mask("A"), Mask("A"), Mask("A"), Mask("A")};
  s.uncertain.clear();
  s.reason = reason;
  s.otherSheetId = other;
  return s;
}

std::vector<PendingSheet> WaitingIn(TestBook& b) {
  std::vector<PendingSheet> sheets;
  std::string error;
  if (!results::ListPending(b.book(), sheets, &error)) qWarning("%s", error.c_str());
  return sheets;
}

std::vector<std::string> NumbersOf(const std::vector<PendingSheet>& sheets) {
  std::vector<std::string> numbers;
  for (const PendingSheet& s : sheets) numbers.push_back(s.studentNumber);
  return numbers;
}

std::vector<results::SheetRecord> Counted(TestBook& b) {
  const std::vector<results::SheetRecord> sheets = b.Sheets();
  std::vector<results::SheetRecord> counted;
  for (const size_t at : results::CountedSheets(sheets)) counted.push_back(sheets[at]);
  return counted;
}

}  // namespace

class PendingTest : public MessageCatchingTest {
  Q_OBJECT

 private slots:

  void unclearQuestionIsFramedOnThePicture() {
    TestBook b;
    ResultsWindow w(b.book());
    w.AddPending(Unsure(b));
    PendingTab* tab = w.pending();
    QCOMPARE(w.tabs()->tabText(w.tabs()->indexOf(tab)), QStringLiteral("待确认 (1)"));
    QCOMPARE(tab->list()->item(0)->text(), QStringLiteral("1007：第 2 题不清楚"));
    const QImage& shown = tab->view()->picture();
    QVERIFY(!shown.isNull());
    const QuestionBox unclear = BoxOf(1);
    const QuestionBox clear = BoxOf(0);
    QCOMPARE(shown.pixelColor(unclear.x, unclear.y + unclear.height / 2), kUnclearFrame);
    QCOMPARE(shown.pixelColor(clear.x, clear.y + clear.height / 2), QColor(Qt::white));
    // The table offers the unclear question only, with what was read.
    QCOMPARE(tab->questions()->rowCount(), 1);
    QCOMPARE(tab->questions()->item(0, kQuestionColumn)->text(), QStringLiteral("2"));
    QCOMPARE(tab->questions()->item(0, kReadColumn)->text(), QStringLiteral("BC"));
  }

  void chosenLettersAreRecorded_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("mask");
    QTest::addColumn<float>("score");
    QTest::addColumn<int>("review");
    QTest::addRow("teacher picks B")
        << "B" << Mask("B") << 4.0f << int(results::Review::kCorrected);
    QTest::addRow("reading confirmed")
        << "BC" << Mask("BC") << 3.0f << int(results::Review::kConfirmed);
    QTest::addRow("no mark") << "-" << 0 << 3.0f << int(results::Review::kCorrected);
  }
  void chosenLettersAreRecorded() {
    QFETCH(QString, chosen);
    QFETCH(int, mask);
    QFETCH(float, score);
    QFETCH(int, review);
    TestBook b;
    ResultsWindow w(b.book());
    QList<int64_t> recorded;
    connect(&w, &ResultsWindow::sheetRecorded, this, [&](int64_t id) { recorded << id; });
    w.AddPending(Unsure(b));
    PendingTab* tab = w.pending();
    tab->questions()->item(0, kChosenColumn)->setText(chosen);
    QTest::mouseClick(tab->recordButton(), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));

    const std::vector<results::SheetRecord> sheets = b.Sheets();
    QCOMPARE(sheets.size(), size_t{1});
    const results::SheetRecord& s = sheets[0];
    QCOMPARE(recorded, QList<int64_t>{s.id});
    QCOMPARE(s.studentNumber, std::string("1007"));
    QCOMPARE(s.answers[1].markedMask, mask);
    QCOMPARE(s.answers[1].readMask, Mask("BC"));
    QVERIFY(s.answers[1].uncertain);
    QVERIFY(!s.answers[0].uncertain);
    QCOMPARE(s.score, score);
    QCOMPARE(int(s.review), review);
    // The list is empty again and the records show the sheet on top.
    QCOMPARE(tab->count(), 0);
    QCOMPARE(w.tabs()->tabText(w.tabs()->indexOf(tab)), QStringLiteral("待确认"));
    QCOMPARE(w.records()->SheetAt(0), s.id);
    QCOMPARE(w.records()->table()->item(0, kScoreColumn)->text(),
             QString::fromStdString(score == 4.0f ? "4.0" : "3.0"));
  }

  // A sheet whose form mark could not be read waits saying so; it is recorded only once the
  // teacher chose its form, with that form's key.
  void unreadFormIsRecordedAsTheFormChosen() {
    TestBook b;
    std::vector<results::KeyQuestion> keyB = b.key().questions;  // A, B, C, D; B's: D, C, B, A
    std::reverse(keyB.begin(), keyB.end());
    results::ExamKey formB;
    std::string error;
    QVERIFY(results::RecordFormKey(b.book(), b.exam().id, 1, keyB, formB, &error));
    ResultsWindow w(b.book());
    PendingSheet s = Unsure(b);
    s.uncertain.clear();
    s.readMasks = {Mask("D"), Mask("C"), Mask("B"), Mask("B")};
    s.reason = results::WaitReason::kFormUnread;
    w.AddPending(s);
    PendingTab* tab = w.pending();
    QCOMPARE(tab->list()->item(0)->text(), QStringLiteral("1007：卷型读不出来"));
    QVERIFY(tab->reasonLabel()->text().startsWith(QStringLiteral("卷型读不出来")));
    QVERIFY(!tab->formChooser()->isHidden());
    QCOMPARE(tab->formChooser()->currentIndex(), -1);
    QVERIFY(tab->replaceButton()->isHidden());  // it meets no record
    QTest::mouseClick(tab->recordButton(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QStringLiteral("请先选择这张卷子的卷型。")});
    QVERIFY(b.Sheets().empty());
    tab->formChooser()->setCurrentIndex(tab->formChooser()->findText("B"));
    QTest::mouseClick(tab->recordButton(), Qt::LeftButton);
    const std::vector<results::SheetRecord> sheets = b.Sheets();
    QCOMPARE(sheets.size(), size_t{1});
    QCOMPARE(sheets[0].form, 1);
    QCOMPARE(sheets[0].keyId, formB.id);
    QCOMPARE(sheets[0].score, 3.0f);  // D, C, B right by B's key; A's would give 1
    QCOMPARE(tab->count(), 0);
  }

  void correctedNumberIsKeptWithTheNumberRead() {
    TestBook b;
    ResultsWindow w(b.book());
    PendingSheet s = Unsure(b);
    s.studentNumber = "10?7";
    s.uncertain.clear();
    w.AddPending(s);
    QCOMPARE(w.pending()->list()->item(0)->text(), QStringLiteral("10?7：学号待确认"));
    w.pending()->numberEdit()->setText(QStringLiteral("1017"));
    QTest::mouseClick(w.pending()->recordButton(), Qt::LeftButton);
    const std::vector<results::SheetRecord> sheets = b.Sheets();
    QCOMPARE(sheets.size(), size_t{1});
    QCOMPARE(sheets[0].studentNumber, std::string("1017"));
    QCOMPARE(sheets[0].numberRead, std::string("10?7"));
    QCOMPARE(sheets[0].review, results::Review::kCorrected);
  }

  void droppingAsksAndRecordsNothing() {
    TestBook b;
    ScriptedHooks hooks;
    hooks.confirmAnswer = false;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    w.AddPending(Unsure(b));
    QTest::mouseClick(w.pending()->dropButton(), Qt::LeftButton);
    QCOMPARE(w.pending()->count(), 1);
    hooks.confirmAnswer = true;
    QTest::mouseClick(w.pending()->dropButton(), Qt::LeftButton);
    QCOMPARE(w.pending()->count(), 0);
    QCOMPARE(hooks.asked.size(), 2);
    QVERIFY(b.Sheets().empty());
  }

  // The waiting sheets are the book's: a window opened later (after a restart) shows them, and
  // recording one takes it off the list in the book as well.
  void waitingSheetsAreShownFromTheBook() {
    TestBook b;
    for (const char* number : {"1007", "1008"}) {
      PendingSheet s = Unsure(b);
      s.studentNumber = number;
      std::string error;
      QVERIFY2(results::KeepPending(b.book(), s, nullptr, &error), error.c_str());
    }
    {
      ResultsWindow w(b.book());
      QCOMPARE(w.pending()->count(), 2);
      QCOMPARE(w.tabs()->tabText(w.tabs()->indexOf(w.pending())), QStringLiteral("待确认 (2)"));
      QCOMPARE(w.pending()->list()->item(1)->text(), QStringLiteral("1008：第 2 题不清楚"));
      QVERIFY(!w.pending()->view()->picture().isNull());
      QTest::mouseClick(w.pending()->recordButton(), Qt::LeftButton);
      QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    }
    QCOMPARE(b.Sheets().size(), size_t{1});
    QCOMPARE(b.Sheets()[0].studentNumber, std::string("1007"));
    QCOMPARE(NumbersOf(WaitingIn(b)), std::vector<std::string>{"1008"});
    ResultsWindow again(b.book());
    QCOMPARE(again.pending()->count(), 1);
    QCOMPARE(again.pending()->list()->item(0)->text(), QStringLiteral("1008：第 2 题不清楚"));
  }

  // Recording or dropping acts on the chosen sheet, not the first one.
  void recordingOrDroppingTakesTheChosenSheet_data() {
    QTest::addColumn<bool>("record");
    QTest::addRow("record") << true;
    QTest::addRow("drop") << false;
  }
  void recordingOrDroppingTakesTheChosenSheet() {
    QFETCH(bool, record);
    TestBook b;
    ScriptedHooks hooks;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    for (const char* number : {"1001", "1002", "1003"}) {
      PendingSheet s = Unsure(b);
      s.studentNumber = number;
      w.AddPending(s);
    }
    PendingTab* tab = w.pending();
    QCOMPARE(tab->count(), 3);
    tab->list()->setCurrentRow(1);
    QCOMPARE(tab->numberEdit()->text(), QStringLiteral("1002"));
    QTest::mouseClick(record ? tab->recordButton() : tab->dropButton(), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    const std::vector<std::string> left{"1001", "1003"};
    QCOMPARE(NumbersOf(WaitingIn(b)), left);
    QCOMPARE(tab->count(), 2);
    QCOMPARE(tab->list()->item(0)->text(), QStringLiteral("1001：第 2 题不清楚"));
    QCOMPARE(tab->list()->item(1)->text(), QStringLiteral("1003：第 2 题不清楚"));
    const std::vector<results::SheetRecord> sheets = b.Sheets();
    QCOMPARE(sheets.size(), size_t{record ? 1 : 0});
    if (record) QCOMPARE(sheets[0].studentNumber, std::string("1002"));
  }

  // A sheet under a number that has a record with other answers: the teacher replaces that
  // record, keeps both (another student: with this one's number, or none) or drops it.
  void sheetUnderARecordedNumberLetsTheTeacherChoose_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("counted");  // number and score of the records that count
    QTest::addColumn<int>("waiting");
    const QString taken = QStringLiteral("240115");
    QTest::addRow("replace") << "replace" << taken << QStringList{"240115 1"} << 0;
    QTest::addRow("keep both, another student")
        << "keep" << QStringLiteral("240116") << QStringList{"240115 4", "240116 1"} << 0;
    QTest::addRow("keep both, no number")
        << "keep" << QString() << QStringList{"240115 4", " 1"} << 0;
    QTest::addRow("keep both under the same number")
        << "keep" << taken << QStringList{"240115 4"} << 1;
    // The number typed has a record of its own: that one is not replaced either.
    QTest::addRow("keep both under another recorded number")
        << "keep" << QStringLiteral("240114") << QStringList{"240115 4"} << 1;
    QTest::addRow("drop") << "drop" << taken << QStringList{"240115 4"} << 0;
  }
  void sheetUnderARecordedNumberLetsTheTeacherChoose() {
    QFETCH(QString, button);
    QFETCH(QString, number);
    QFETCH(QStringList, counted);
    QFETCH(int, waiting);
    TestBook b;
    b.Add("240114", {"A", "B", "C", "-"});
    const results::SheetRecord held = b.Add("240115", {"A", "B", "C", "D"});
    ScriptedHooks hooks;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    w.AddPending(Meeting(b, "240115", results::WaitReason::kNumberTaken, held.id));
    PendingTab* tab = w.pending();
    QCOMPARE(tab->list()->item(0)->text(), QStringLiteral("240115：学号已记下了别的答案"));
    QCOMPARE(tab->reasonLabel()->text(), QStringLiteral("学号 240115 已经记下了别的答案"));
    QVERIFY(tab->replaceButton()->isVisibleTo(tab));
    QCOMPARE(tab->recordButton()->text(), QStringLiteral("两个都留"));
    tab->numberEdit()->setText(number);
    QPushButton* clicked = button == "replace" ? tab->replaceButton()
                           : button == "keep"  ? tab->recordButton()
                                               : tab->dropButton();
    QTest::mouseClick(clicked, Qt::LeftButton);

    QStringList shown;
    for (const results::SheetRecord& r : Counted(b)) {
      if (r.studentNumber == "240114") continue;
      shown << QStringLiteral("%1 %2").arg(QString::fromStdString(r.studentNumber)).arg(r.score);
    }
    QCOMPARE(shown, counted);
    QCOMPARE(int(WaitingIn(b).size()), waiting);
    QCOMPARE(tab->count(), waiting);
    if (waiting == 1) {
      const QString said =
          number == "240115"
              ? QStringLiteral(
                    "学号 240115 已有记录。两个都留时，请填上这位学生的学号，或清空学号。")
              : QStringLiteral("学号 240114 已经记下了别的答案：请选择替换、两个都留，或放弃。");
      QCOMPARE(messages_, QStringList{said});
      QCOMPARE(WaitingIn(b)[0].studentNumber, number.toStdString());
    } else {
      QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    }
    if (button == "replace") {
      const std::vector<results::SheetRecord> sheets = b.Sheets();
      QCOMPARE(sheets.back().replaces, held.id);
      QCOMPARE(sheets.back().review, results::Review::kConfirmed);
    }
  }

  // An unclear sheet whose number has a record with other answers (the teacher's correction,
  // say) is not recorded over it: the teacher is asked to choose first. The same answers as
  // the record are not recorded twice.
  void unclearSheetUnderARecordedNumberAsksFirst_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("waiting");
    QTest::addRow("other answers")
        << "BC"
        << "学号 1007 已经记下了别的答案：请选择替换、两个都留，或放弃。" << 1;
    QTest::addRow("the recorded answers") << "B"
                                          << "学号 1007 的这份答案已经记录过，不再记一次。" << 0;
  }
  void unclearSheetUnderARecordedNumberAsksFirst() {
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    QFETCH(int, waiting);
    TestBook b;
    const results::SheetRecord read = b.Add("1007", {"A", "A", "C", "D"});
    results::SheetRecord corrected;
    std::string error;
    QVERIFY(results::CorrectSheet(b.book(), read.id,
                                  {"1007", {Mask("A"), Mask("B"), Mask("C"), Mask("D")}}, corrected,
                                  &error));
    ResultsWindow w(b.book());
    w.AddPending(Unsure(b));
    PendingTab* tab = w.pending();
    tab->questions()->item(0, kChosenColumn)->setText(chosen);
    QTest::mouseClick(tab->recordButton(), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{message});
    QCOMPARE(b.Sheets().size(), size_t{2});  // nothing recorded
    QCOMPARE(Counted(b).front().id, corrected.id);
    QCOMPARE(int(WaitingIn(b).size()), waiting);
    if (waiting == 1) {
      QCOMPARE(WaitingIn(b)[0].reason, results::WaitReason::kNumberTaken);
      QCOMPARE(WaitingIn(b)[0].otherSheetId, corrected.id);
      QVERIFY(tab->replaceButton()->isVisibleTo(tab));
      QCOMPARE(tab->reasonLabel()->text(), QStringLiteral("学号 1007 已经记下了别的答案"));
    }
  }

  // A numberless sheet with the answers of a numberless record says when that one was graded.
  void sameAnswersSayWhenTheOtherSheetWasRecorded() {
    TestBook b;
    const results::SheetRecord other = b.Add("", {"A", "A", "A", "A"});
    ResultsWindow w(b.book());
    w.AddPending(Meeting(b, "", results::WaitReason::kSameAnswers, other.id));
    const QString at = QDateTime::fromString(QString::fromStdString(other.gradedAt), Qt::ISODate)
                           .toLocalTime()
                           .toString(QStringLiteral("HH:mm"));
    QCOMPARE(w.pending()->reasonLabel()->text(),
             QStringLiteral("答案和 %1 记下的卷子相同：是同一张卷子又读了一次吗？").arg(at));
    QCOMPARE(w.pending()->list()->item(0)->text(),
             QStringLiteral("（没有学号）：答案和已记下的卷子相同"));
    // Another student's: both count.
    QTest::mouseClick(w.pending()->recordButton(), Qt::LeftButton);
    QCOMPARE(Counted(b).size(), size_t{2});
    QVERIFY(WaitingIn(b).empty());
  }
};

int RunPendingTest(int argc, char** argv) {
  PendingTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "pending_test.moc"
