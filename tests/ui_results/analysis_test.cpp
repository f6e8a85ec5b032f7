// The analysis tab: one histogram bar per score bin with the number of students in it, the
// share right per question with the weak question in its own colour, the exam's figures, and
// the exports written through the file dialog and read back.
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "tests/results/zip_listing.h"
#include "tests/ui_results/test_support.h"
#include "ui/results/analysis_tab.h"
#include "ui/results/results_window.h"
#include "ui/widgets/message_box.h"

using namespace quorvel;
using namespace quorvel::ui;
using namespace quorvel::ui::testing;

namespace {

// Scores 3, 3, 2, 1, 1, 0 out of 4; question 4 is right only for two of the weakest sheets.
void FillBook(TestBook& b) {
  b.Add("1001", {"A", "B", "C", "-"});
  b.Add("1002", {"A", "B", "C", "-"});
  b.Add("1003", {"A", "B", "-", "-"});
  b.Add("1004", {"-", "-", "-", "D"});
  b.Add("1005", {"-", "-", "-", "D"});
  b.Add("1006", {"-", "-", "-", "-"});
}

// The sheets of FillBook in a window whose dialogs answer as scripted.
struct ScriptedWindow {
  TestBook b;
  ScriptedHooks hooks;
  ResultsWindow w;
  ScriptedWindow() : w((FillBook(b), b.book())) { w.SetHooks(hooks.Hooks()); }
};

QList<qreal> Values(const QBarSet* set) {
  QList<qreal> values;
  for (int i = 0; i < set->count(); ++i) values << set->at(i);
  return values;
}

// The labels below a chart's bars, each with the position it stands at (bar i is centred on i).
std::vector<std::pair<QString, qreal>> AxisLabels(QChart* chart) {
  std::vector<std::pair<QString, qreal>> labels;
  auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal)[0]);
  if (!axis) return labels;
  for (const QString& label : axis->categoriesLabels())
    labels.emplace_back(label, axis->endValue(label));
  return labels;
}

using Labels = std::vector<std::pair<QString, qreal>>;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class AnalysisTest : public MessageCatchingTest {
  Q_OBJECT

 private slots:

  void histogramHasOneBarPerScore() {
    TestBook b;
    FillBook(b);
    ResultsWindow w(b.book());
    QChart* chart = w.analysis()->histogram()->chart();
    QCOMPARE(chart->series().size(), 1);
    auto* series = qobject_cast<QBarSeries*>(chart->series()[0]);
    QVERIFY(series);
    QCOMPARE(series->count(), 1);
    QCOMPARE(Values(series->barSets()[0]), (QList<qreal>{1, 2, 1, 2, 0}));
    // Bars of one point each are labelled with their score.
    QCOMPARE(AxisLabels(chart), (Labels{{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}}));
  }

  // A long exam is labelled sparsely enough for every label to be read whole in half the window:
  // question 1 and every fifth question on its own bar, and the five-point score bars at their
  // edges.
  void longExamsAreLabelledSparsely() {
    TestBook b(40);
    b.Add("1001", std::vector<std::string>(40, "A"));
    b.Add("1002", {});
    ResultsWindow w(b.book());
    Labels questions;
    for (int q : {1, 5, 10, 15, 20, 25, 30, 35, 40})
      questions.emplace_back(QString::number(q), q - 1);
    QCOMPARE(AxisLabels(w.analysis()->questionChart()->chart()), questions);
    auto* series = qobject_cast<QBarSeries*>(w.analysis()->histogram()->chart()->series()[0]);
    QCOMPARE(Values(series->barSets()[0]), (QList<qreal>{1, 0, 1, 0, 0, 0, 0, 0}));
    Labels edges;
    for (int bar = 0; bar <= 8; ++bar) edges.emplace_back(QString::number(bar * 5), bar - 0.5);
    QCOMPARE(AxisLabels(w.analysis()->histogram()->chart()), edges);
  }

  void histogramFollowsANewRecord() {
    TestBook b;
    FillBook(b);
    ResultsWindow w(b.book());
    w.RecordAdded(b.Add("1007", {"A", "B", "C", "D"}).id);
    auto* series = qobject_cast<QBarSeries*>(w.analysis()->histogram()->chart()->series()[0]);
    QCOMPARE(Values(series->barSets()[0]), (QList<qreal>{1, 2, 1, 2, 1}));
  }

  void weakQuestionIsMarked() {
    TestBook b;
    FillBook(b);
    ResultsWindow w(b.book());
    w.analysis()->SetMinimumSheets(0);  // the six sheets here are below the window's minimum
    auto* series =
        qobject_cast<QStackedBarSeries*>(w.analysis()->questionChart()->chart()->series()[0]);
    QVERIFY(series);
    QCOMPARE(series->count(), 2);
    // Percent right: 50, 50, 33, 33; only question 4 is weak, in the second (red) set.
    QCOMPARE(Values(series->barSets()[0]), (QList<qreal>{50, 50, 33, 0}));
    QCOMPARE(Values(series->barSets()[1]), (QList<qreal>{0, 0, 0, 33}));
    QCOMPARE(series->barSets()[1]->color(), kWeakBar);
    QCOMPARE(w.analysis()->weak()->text(), QStringLiteral("需检查的题（区分度低，红色）：4"));
    QVERIFY2(w.analysis()->weak()->toolTip().startsWith(QStringLiteral("第 4 题：D ")),
             qPrintable(w.analysis()->weak()->toolTip()));
  }

  // From a few sheets D and r say nothing yet: no question is marked, and the tab says why.
  void fewSheetsMarkNoQuestionWeak() {
    TestBook b;
    FillBook(b);
    ResultsWindow w(b.book());
    auto bars = [&](int set) {
      auto* series =
          qobject_cast<QStackedBarSeries*>(w.analysis()->questionChart()->chart()->series()[0]);
      return series ? Values(series->barSets()[set]) : QList<qreal>{};
    };
    QCOMPARE(bars(0), (QList<qreal>{50, 50, 33, 33}));
    QCOMPARE(bars(1), (QList<qreal>{0, 0, 0, 0}));
    QCOMPARE(
        w.analysis()->weak()->text(),
        QStringLiteral(
            "只有 6 份计分的答卷：区分度（D、r）要有 20 份以上才可靠，所以还不标出需检查的题。"));
    QVERIFY(w.analysis()->weak()->toolTip().isEmpty());

    // 19 counted sheets: still too few; the 20th shows the marks as the analysis has them.
    for (int n = 0; n < 13; ++n) b.Add(std::to_string(2000 + n), {"A", "B", "C", "-"});
    w.analysis()->Reload();
    QVERIFY(w.analysis()->weak()->text().startsWith(QStringLiteral("只有 19 份")));
    QCOMPARE(bars(1), (QList<qreal>{0, 0, 0, 0}));
    w.RecordAdded(b.Add("3000", {"A", "B", "C", "-"}).id);
    QVERIFY2(w.analysis()->weak()->text().startsWith(QStringLiteral("需检查的题")),
             qPrintable(w.analysis()->weak()->text()));
    // Question 4 is right only for the weakest sheets: it is the one marked.
    QCOMPARE(bars(1), (QList<qreal>{0, 0, 0, 10}));
  }

  void figuresOfTheExam() {
    TestBook b;
    FillBook(b);
    ResultsWindow w(b.book());
    const QString text = w.analysis()->figures()->text();
    for (const char* part :
         {"份数 6", "平均分 1.67", "中位数 1.50", "最高分 3.00", "最低分 0.00", "KR-20"}) {
      QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
    }
  }

  void exportsWriteFilesThatReadBack() {
    ScriptedWindow s;
    auto& [b, hooks, w] = s;
    AnalysisTab* tab = w.analysis();

    hooks.file = b.Path("scores.csv");
    QTest::mouseClick(tab->exportButton(AnalysisTab::Export::kCsv), Qt::LeftButton);
    const QByteArray csv = ReadAll(hooks.file);
    QVERIFY2(csv.startsWith("\xEF\xBB\xBFnumber,name,score,q1,q1_points"), csv.constData());
    QVERIFY(csv.contains("\r\n1004,,1.0,-,0.0,-,0.0,-,0.0,D,1.0\r\n"));
    QCOMPARE(tab->status()->text(), QStringLiteral("已导出到 %1").arg(hooks.file));

    hooks.file = b.Path("scores.xlsx");
    QTest::mouseClick(tab->exportButton(AnalysisTab::Export::kXlsx), Qt::LeftButton);
    std::map<std::string, std::string> zip;
    QVERIFY(results::testing::ReadZip(ReadAll(hooks.file).toStdString(), zip));
    const std::string workbook = zip["xl/workbook.xml"];
    // The window is Chinese, and so are the workbook's sheets.
    for (const char* sheet : {"成绩", "题目分析", "答案"}) {
      QVERIFY2(workbook.find(std::string("name=\"") + sheet + "\"") != std::string::npos, sheet);
    }

    hooks.file = b.Path("report.pdf");
    QTest::mouseClick(tab->exportButton(AnalysisTab::Export::kPdf), Qt::LeftButton);
    QVERIFY(ReadAll(hooks.file).startsWith("%PDF"));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(hooks.asked, (QStringList{"导出 CSV", "导出 Excel", "导出 PDF 报告"}));
  }

  // The exports stand above the tabs; the dialog starts with the exam's name and the export's
  // extension, and a name typed without it gets it.
  void exportsFromEveryTabProposeTheExamsNameAndAddTheExtension() {
    ScriptedWindow s;
    auto& [b, hooks, w] = s;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    AnalysisTab* tab = w.analysis();
    struct Case {
      AnalysisTab::Export what;
      int tab;
      const char* typed;
      const char* written;
      const char* proposed;
      const char* starts;
    };
    const Case cases[] = {
        {AnalysisTab::Export::kCsv, 0, "scores", "scores.csv", "期中测验.csv",
         "\xEF\xBB\xBFnumber"},
        {AnalysisTab::Export::kXlsx, 1, "book", "book.xlsx", "期中测验.xlsx", "PK"},
        {AnalysisTab::Export::kPdf, 2, "report.PDF", "report.PDF", "期中测验.pdf", "%PDF"},
        {AnalysisTab::Export::kCsv, 3, "a.txt", "a.txt.csv", "期中测验.csv", "\xEF\xBB\xBFnumber"},
        {AnalysisTab::Export::kSlips, 1, "slips", "slips.pdf", "期中测验-成绩条.pdf", "%PDF"},
        {AnalysisTab::Export::kKey, 3, "key", "key.pdf", "期中测验-答案.pdf", "%PDF"},
    };
    for (const Case& c : cases) {
      w.tabs()->setCurrentIndex(c.tab);
      QPushButton* button = tab->exportButton(c.what);
      QVERIFY2(button->isVisible() && button->isEnabled(), c.written);
      hooks.proposed.clear();
      hooks.file = b.Path(QString::fromUtf8(c.typed));
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(hooks.proposed, QStringList{QString::fromUtf8(c.proposed)});
      const QString written = b.Path(QString::fromUtf8(c.written));
      QVERIFY2(ReadAll(written).startsWith(c.starts), c.written);
      QCOMPARE(tab->status()->text(), QStringLiteral("已导出到 %1").arg(written));
      QVERIFY(tab->status()->isVisible());
    }
    QVERIFY(!QFile::exists(b.Path("scores")));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));

    // Adding the extension makes a name the dialog did not ask about: an existing one is kept
    // unless the teacher agrees.
    hooks.file = b.Path("scores");
    hooks.confirmAnswer = false;
    hooks.asked.clear();
    QFile::resize(b.Path("scores.csv"), 0);
    QTest::mouseClick(tab->exportButton(AnalysisTab::Export::kCsv), Qt::LeftButton);
    QCOMPARE(hooks.asked, (QStringList{"导出 CSV", "scores.csv 已经存在，替换它吗？"}));
    QCOMPARE(QFileInfo(b.Path("scores.csv")).size(), 0);
    hooks.confirmAnswer = true;
    QTest::mouseClick(tab->exportButton(AnalysisTab::Export::kCsv), Qt::LeftButton);
    QVERIFY(ReadAll(b.Path("scores.csv")).startsWith("\xEF\xBB\xBFnumber"));
  }

  void failedExportIsShown() {
    TestBook b;
    FillBook(b);
    ScriptedHooks hooks;
    hooks.file = b.Path("no such folder/scores.csv");
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    QTest::mouseClick(w.analysis()->exportButton(AnalysisTab::Export::kCsv), Qt::LeftButton);
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith(QStringLiteral("没有导出：")), qPrintable(messages_[0]));
    QVERIFY(w.analysis()->status()->text().isEmpty());
  }
};

int RunAnalysisTest(int argc, char** argv) {
  AnalysisTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "analysis_test.moc"
