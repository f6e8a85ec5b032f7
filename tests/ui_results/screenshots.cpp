// Draws the results window over a small book made here, for the README: the records with a
// roster and a corrected sheet, and the analysis tab. Usage: results_screenshots FOLDER
#include <QApplication>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "results/roster.h"
#include "tests/ui_results/test_support.h"
#include "ui/results/pending_sheet.h"
#include "ui/results/records_tab.h"
#include "ui/results/results_window.h"

using namespace quorvel;
using namespace quorvel::ui;
using namespace quorvel::ui::testing;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    qWarning("usage: results_screenshots FOLDER");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  TestBook b;
  const char* names[] = {"张伟", "王芳", "李娜", "刘洋", "陈静",
                         "杨磊", "赵敏", "黄强", "周杰", "吴婷"};
  std::vector<results::RosterEntry> roster;
  for (int i = 0; i < 10; ++i)
    roster.push_back({std::to_string(1001 + i), names[i], "初二(3)班", 0});
  results::RosterImport imported;
  std::string error;
  results::ImportRoster(b.book(), roster, imported, &error);
  const std::vector<std::vector<std::string>> answers = {
      {"A", "B", "C", "D"}, {"A", "B", "C", "A"}, {"A", "C", "C", "D"},
      {"A", "B", "-", "D"}, {"B", "B", "C", "D"}, {"A", "B", "C", "D"},
      {"C", "-", "C", "B"}, {"A", "B", "A", "D"}, {"-", "-", "C", "D"}};
  for (size_t i = 0; i < answers.size(); ++i) b.Add(std::to_string(1001 + i), answers[i]);
  b.Add("1003", {"A", "B", "C", "D"});                                    // graded again
  const results::SheetRecord last = b.Add("1012", {"A", "B", "C", "-"});  // not on the roster

  ResultsWindow w(b.book());
  PendingSheet pending;
  pending.examId = b.exam().id;
  pending.keyId = b.key().id;
  pending.studentNumber = "1010";
  pending.readMasks = {Mask("A"), Mask("BC"), Mask("C"), Mask("D")};
  pending.uncertain = {1};
  pending.png = Png(SheetPicture());
  w.AddPending(pending);
  w.RecordAdded(last.id);
  w.show();
  QTest::qWait(200);
  bool ok = w.grab().save(folder + "/results-window.png");
  w.tabs()->setCurrentIndex(3);
  QTest::qWait(200);
  ok = w.grab().save(folder + "/results-analysis.png") && ok;
  return ok ? 0 : 1;
}
