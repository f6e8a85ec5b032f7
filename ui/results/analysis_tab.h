// How an exam went: the score histogram, each question's share right with the weak questions
// marked, the exam's figures, and the exports (CSV, Excel workbook, PDF report, the students'
// result slips and the answer key as PDFs).
#pragma once

#include <QWidget>
#include <cstdint>

#include "results/book.h"
#include "results/exams.h"
#include "results/item_analysis.h"
#include "results/score_table.h"
#include "ui/results/results_hooks.h"

class QLabel;
class QPushButton;
class QChartView;
class QBarSet;

namespace quorvel::ui {

using results::kMinSheetsForItemFigures;

// Colours of the charts: bars, and the bars of weak questions.
inline const QColor kChartBar(0x3c, 0x6e, 0xb4);
inline const QColor kWeakBar(0xc0, 0x39, 0x2b);

class AnalysisTab : public QWidget {
  Q_OBJECT

 public:
  AnalysisTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent = nullptr);

  // The exam shown; an exam with id 0 shows nothing.
  void SetExam(const results::Exam& exam);
  void Reload();
  // The sheets needed for D, r and weak questions; 0 shows them from the first sheet.
  void SetMinimumSheets(int sheets);

  enum class Export { kCsv, kXlsx, kPdf, kSlips, kKey };
  // Asks for a file name and writes the export; errors are shown.
  void Write(Export what);

  QChartView* histogram() const { return histogram_; }
  QChartView* questionChart() const { return questions_; }
  QLabel* figures() const { return figures_; }
  QLabel* weak() const { return weak_; }
  QLabel* status() const { return status_; }
  QPushButton* exportButton(Export what) const;
  // The export buttons and the line saying where the last export went, for the window to place.
  QWidget* exportBar() const { return exportBar_; }

 private:
  void ShowHistogram();
  void ShowQuestions();
  void ShowFigures();

  results::Book& book_;
  const ResultsHooks& hooks_;
  results::Exam exam_;
  int minimumSheets_ = kMinSheetsForItemFigures;
  results::ScoreTable table_;
  results::ItemAnalysis analysis_;
  QChartView* histogram_;
  QChartView* questions_;
  QLabel* figures_;
  QLabel* weak_;
  QLabel* status_;
  QPushButton* csv_;
  QPushButton* xlsx_;
  QPushButton* pdf_;
  QPushButton* slips_;
  QPushButton* key_;
  QWidget* exportBar_;
};

}  // namespace quorvel::ui
