// The results window over one results book: the exam chosen at the top, and tabs for its
// records, the sheets that wait for a look, the roster and the analysis with the exports. The
// program tells it about every sheet it records and hands it the sheets grading was unsure of.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "results/book.h"
#include "ui/results/pending_sheet.h"
#include "ui/results/results_hooks.h"

class QComboBox;
class QPushButton;
class QTabWidget;

namespace quorvel::ui {

class RecordsTab;
class PendingTab;
class RosterTab;
class AnalysisTab;

class ResultsWindow : public QWidget {
  Q_OBJECT

 public:
  // The book must outlive the window; the window uses it on the GUI thread only.
  explicit ResultsWindow(results::Book& book, QWidget* parent = nullptr);

  // Replaces the dialogs the window asks (tests).
  void SetHooks(ResultsHooks hooks) { hooks_ = std::move(hooks); }

  // Reads the list of exams again and shows `examId` (0: keeps the current one).
  void ShowExam(int64_t examId);
  int64_t examId() const;

  // A sheet was recorded (by the program, or here): shows its exam with the record on top,
  // marked as the latest.
  void RecordAdded(int64_t sheetId);

  // Puts a sheet grading was unsure of into the needs-a-look list (and the book, unless it is
  // there already: sheet.id set).
  void AddPending(PendingSheet sheet);
  // The waiting sheets in the book changed: shows them again.
  void PendingChanged();

  QComboBox* examChooser() const { return exams_; }
  QPushButton* renameButton() const { return rename_; }
  QPushButton* regradeButton() const { return regrade_; }
  QTabWidget* tabs() const { return tabs_; }
  RecordsTab* records() const { return records_; }
  PendingTab* pending() const { return pending_; }
  RosterTab* roster() const { return roster_; }
  AnalysisTab* analysis() const { return analysis_; }

 signals:
  // A pending sheet was recorded here (after RecordAdded was done for it).
  void sheetRecorded(int64_t sheetId);

 protected:
  // The book may have changed while the window was hidden or in the background (quorvel-grade
  // writes to it from another process): it is read again whenever the window is shown or
  // becomes the active window.
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ExamChosen();
  // Asks for a new name of the exam shown and gives it (results::RenameExam).
  void Rename();
  // Grades the exam's records again with its latest key (results::RegradeExam).
  void Regrade();
  // Reads everything the window shows from the book again, keeping the exam shown.
  void ReloadAll();
  // Reads it again when the exams or their records changed since the last reading, so that an
  // activation that finds the book as it was keeps the letters being typed.
  void ReloadIfChanged();
  // The exams, their names and record counts as one text; empty when the book failed.
  std::string BookState();
  void ShowPendingCount(int count);

  results::Book& book_;
  ResultsHooks hooks_;
  QComboBox* exams_;
  QPushButton* rename_;
  QPushButton* regrade_;
  QTabWidget* tabs_;
  RecordsTab* records_;
  PendingTab* pending_;
  RosterTab* roster_;
  AnalysisTab* analysis_;
  std::string shownState_;
};

}  // namespace quorvel::ui
