// Sheets that wait for the teacher, kept in the results book until recorded or dropped: grading
// was not sure of some questions (or of nothing but the number), or the sheet would have doubled
// or replaced a record. Each shows its picture with the unclear questions framed and why it
// waits; the teacher picks the letters (or leaves what was read) and records it, and for a
// sheet that meets a record chooses to replace that record, keep both or drop it.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "results/book.h"
#include "ui/results/pending_sheet.h"
#include "ui/results/results_hooks.h"

class QComboBox;
class QLabel;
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
  // Shows the sheets that wait in the book.
  PendingTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent = nullptr);

  // Keeps the sheet waiting in the book unless it is there already (id set: the program kept
  // it), and shows the list again with it chosen.
  void Add(PendingSheet sheet);
  // Reads the waiting sheets from the book again, keeping the chosen one.
  void Reload();
  int count() const { return static_cast<int>(sheets_.size()); }

  // Why a sheet waits, for the teacher: empty for a sheet that is only unclear. otherGradedAt:
  // when the record it meets was graded (ISO 8601).
  static QString WaitText(const PendingSheet& sheet, const std::string& otherGradedAt);

  QListWidget* list() const { return list_; }
  QTableWidget* questions() const { return questions_; }
  QLineEdit* numberEdit() const { return number_; }
  // For an exam in several forms: the form the sheet is recorded as, scored with that form's key
  // (preset to the form read; none chosen for a sheet whose form could not be read).
  QComboBox* formChooser() const { return form_; }
  QLabel* reasonLabel() const { return reason_; }
  // Records the sheet; for one that meets a record, keeps both.
  QPushButton* recordButton() const { return record_; }
  // For a sheet that meets a record: records it in that record's place.
  QPushButton* replaceButton() const { return replace_; }
  QPushButton* dropButton() const { return drop_; }
  SheetView* view() const { return view_; }

 signals:
  // The sheet was recorded as this record.
  void recorded(int64_t sheetId);
  // The list grew or shrank.
  void countChanged(int count);

 private:
  void ShowList(int64_t choose);
  void ShowSelected();
  void Record(bool replace);
  // Whether recording `s` under `number` with these marks stops at that number's record: it is
  // there already (the sheet goes), or it holds other answers (the sheet waits for the choice).
  bool StopsAtRecord(const PendingSheet& s, const std::string& number,
                     const std::vector<int32_t>& marked);
  void Drop();
  const PendingSheet* Current() const;

  results::Book& book_;
  const ResultsHooks& hooks_;
  std::vector<PendingSheet> sheets_;
  std::vector<std::string> otherGradedAt_;  // per sheet: when the record it meets was graded
  QListWidget* list_;
  SheetView* view_;
  QLabel* reason_;
  QTableWidget* questions_;
  QLineEdit* number_;
  QComboBox* form_;
  QPushButton* record_;
  QPushButton* replace_;
  QPushButton* drop_;
};

}  // namespace quorvel::ui
