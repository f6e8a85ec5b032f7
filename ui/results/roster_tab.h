// The class roster: importing the class list (a CSV file), the students with their numbers,
// and who of them has no record for the chosen exam yet.
#pragma once

#include <QWidget>
#include <cstdint>

#include "results/book.h"
#include "results/roster.h"
#include "ui/results/results_hooks.h"

class QTableWidget;
class QListWidget;
class QPushButton;
class QLabel;

namespace quorvel::ui {

enum RosterColumn { kRosterNumberColumn, kRosterNameColumn, kRosterClassColumn, kRosterColumns };

class RosterTab : public QWidget {
  Q_OBJECT

 public:
  RosterTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent = nullptr);

  void SetExam(int64_t examId);
  void Reload();
  // Asks for a file and imports it; errors are shown with their line numbers.
  void Import();

  QTableWidget* table() const { return table_; }
  QListWidget* missing() const { return missing_; }
  QPushButton* importButton() const { return import_; }
  QLabel* summary() const { return summary_; }

  // What is wrong with a line of a roster file, in the window's language.
  static QString ProblemText(const results::RosterError& error);

 signals:
  void rosterChanged();

 private:
  results::Book& book_;
  const ResultsHooks& hooks_;
  int64_t examId_ = 0;
  QPushButton* import_;
  QLabel* summary_;
  QTableWidget* table_;
  QListWidget* missing_;
};

}  // namespace quorvel::ui
