// Draws the results window over a small book made here, for the README: the records with a
// roster and a corrected sheet, and the analysis tab; and the first page of a class's report in
// both languages. Usage: results_screenshots FOLDER
#include <QApplication>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "results/item_analysis.h"
#include "results/report/exam_report.h"
#include "results/roster.h"
#include "results/score_table.h"
#include "tests/ui_results/test_support.h"
#include "ui/i18n/language.h"
#include "ui/results/pending_sheet.h"
#include "ui/results/records_tab.h"
#include "ui/results/results_window.h"

using namespace quorvel;
using namespace quorvel::ui;
using namespace quorvel::ui::testing;

namespace {

// The first page of the report of a class of 30 on 12 questions, as the Chinese and the English
// window write it (report-page.png, report-page-en.png): enough sheets for D, r and weak marks.
bool WriteReportPages(const QString& folder) {
  TestBook b(12);
  const char* family[] = {"王", "李", "张", "刘", "陈", "杨"};
  const char* given[] = {"欣怡", "浩然", "子涵", "雨萱", "俊杰"};
  std::vector<results::RosterEntry> roster;
  for (int i = 0; i < 30; ++i) {
    roster.push_back({std::to_string(2024001 + i), std::string(family[i % 6]) + given[(i / 6) % 5],
                      "高一(3)班", 0});
  }
  results::RosterImport imported;
  std::string error;
  if (!results::ImportRoster(b.book(), roster, imported, &error)) return false;
  // Stronger students (lower numbers) mark more keys; question 11 is right for the weaker ones.
  for (int i = 0; i < 30; ++i) {
    std::vector<std::string> letters;
    for (int q = 0; q < 12; ++q) {
      const std::string key(1, static_cast<char>('A' + q % 4));
      const bool right = q == 10 ? (i * 7) % 10 < 5 : (i * 7 + q * 3) % 30 >= i;
      letters.push_back(right ? key : std::string(1, static_cast<char>('A' + (q + 1) % 4)));
    }
    b.Add(std::to_string(2024001 + i), letters);
  }
  results::ScoreTable table;
  if (!results::LoadScoreTable(b.book(), b.exam(), table, &error)) return false;
  const results::ItemAnalysis analysis = results::AnalyseItems(results::ItemInputOf(table));
  bool ok = true;
  for (const auto& [language, file] : {std::pair{Language::kChinese, "report-page.png"},
                                       std::pair{Language::kEnglish, "report-page-en.png"}}) {
    UseLanguage(language);
    const results::report::ReportInput input{table, analysis, "2026-12-19"};
    ok = results::report::WriteReportPng(input, folder + "/" + file, 150.0, &error) && ok;
  }
  UseLanguage(Language::kChinese);
  return ok;
}

}  // namespace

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
  return WriteReportPages(folder) && ok ? 0 : 1;
}
