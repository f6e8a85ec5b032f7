// Sheets that wait for the teacher: grading was not sure of some questions (or of nothing but
// the number). Each shows its picture with the unclear questions framed; the teacher picks the
// letters (or leaves what was read) and the sheet goes into the book.
#pragma once

#include <QWidget>
#include <cstdint>
#include <deque>

#include "results/book.h"
#include "ui/results/pending_sheet.h"
#include "ui/results/results_hooks.h"

class QListWidget;
class QTableWidget;
class QLineEdit;
class QPushButton;

namespace quorvel::ui {

class SheetView;

// Columns of the unclear-questions table.
enum PendingColumn { kQuestionColumn, kReadColumn, kChosenColumn, kPendingColumns };

class PendingTab : public QWidget {
  Q_OBJECT

 public:
  PendingTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent = nullptr);

  // Puts the sheet at the end of the list.
  void Add(PendingSheet sheet);
  int count() const { return static_cast<int>(sheets_.size()); }

  QListWidget* list() const { return list_; }
  QTableWidget* questions() const { return questions_; }
  QLineEdit* numberEdit() const { return number_; }
  QPushButton* recordButton() const { return record_; }
  QPushButton* dropButton() const { return drop_; }
  SheetView* view() const { return view_; }

 signals:
  // The sheet was recorded as this record.
  void recorded(int64_t sheetId);
  // The list grew or shrank.
  void countChanged(int count);

 private:
  void ShowSelected();
  void Record();
  void Drop();
  void RemoveCurrent();

  results::Book& book_;
  const ResultsHooks& hooks_;
  std::deque<PendingSheet> sheets_;
  QListWidget* list_;
  SheetView* view_;
  QTableWidget* questions_;
  QLineEdit* number_;
  QPushButton* record_;
  QPushButton* drop_;
};

}  // namespace quorvel::ui
