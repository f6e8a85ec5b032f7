// The records of one exam, newest on top: time, number, name (from the roster), the form read on
// the sheet, score, answers and whether the record counts. Choosing a row shows its sheet; the
// teacher can correct a question's letters (a new record, scored again with the sheet's key) or
// remove the record.
#pragma once

#include <QWidget>
#include <cstdint>
#include <map>
#include <string>

#include "results/book.h"
#include "results/exams.h"
#include "ui/results/results_hooks.h"

class QComboBox;
class QTableWidget;
class QSpinBox;
class QLineEdit;
class QPushButton;
class QLabel;

namespace quorvel::ui {

class SheetView;

// Columns of the records table.
enum RecordColumn {
  kTimeColumn,
  kNumberColumn,
  kNameColumn,
  kFormColumn,  // shown for an exam with sheets read with a form mark
  kScoreColumn,
  kAnswersColumn,
  kStatusColumn,
  kRecordColumns
};

// Background of the record added last.
inline const QColor kLatestRecordFill(0xd6, 0xf5, 0xd6);
// Text of records that no longer count.
inline const QColor kReplacedText(0x90, 0x90, 0x90);
// Background of a number the roster does not know.
inline const QColor kUnknownNumberFill(0xfb, 0xe3, 0xb8);

class RecordsTab : public QWidget {
  Q_OBJECT

 public:
  RecordsTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent = nullptr);

  // The exam shown (id 0: none) and reading it again from the book.
  void SetExam(int64_t examId);
  void Reload();
  // Marks the record as the one added last and selects it (shown in its row's colour).
  void Highlight(int64_t sheetId);

  // The record shown in a row; 0 when none.
  int64_t SheetAt(int row) const;
  int RowOf(int64_t sheetId) const;

  QTableWidget* table() const { return table_; }
  SheetView* view() const { return view_; }
  QSpinBox* questionBox() const { return question_; }
  QLineEdit* lettersEdit() const { return letters_; }
  QPushButton* correctButton() const { return correct_; }
  QPushButton* removeButton() const { return remove_; }
  QLabel* countLabel() const { return count_; }
  // Shows only the rows whose number or name holds its text.
  QLineEdit* searchEdit() const { return search_; }
  // Shows only the rows of the form chosen (entry 0: every form); shown with the form column.
  QComboBox* formFilter() const { return formFilter_; }

 signals:
  // A record was corrected or removed.
  void changed();

 private:
  void ShowSelected();
  void Correct();
  void Remove();
  void Filter();

  results::Book& book_;
  const ResultsHooks& hooks_;
  int64_t examId_ = 0;
  int64_t latest_ = 0;
  QTableWidget* table_;
  QLineEdit* search_;
  QComboBox* formFilter_;
  QLabel* count_;
  SheetView* view_;
  QSpinBox* question_;
  QLineEdit* letters_;
  QPushButton* correct_;
  QPushButton* remove_;
};

}  // namespace quorvel::ui
