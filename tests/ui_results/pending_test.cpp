// The needs-a-look list: a sheet grading was unsure of waits with its unclear questions framed
// on its picture; the letters the teacher picks (or the reading, confirmed) go into the book.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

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
};

int RunPendingTest(int argc, char** argv) {
  PendingTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "pending_test.moc"
