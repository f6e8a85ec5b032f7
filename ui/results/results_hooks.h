// What the results window asks the outside world for: a yes/no answer, file names, and removing
// a record from the book. Tests replace them; the defaults ask the user with Qt's dialogs.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace quorvel::results {
class Book;
}

namespace quorvel::ui {

struct ResultsHooks {
  // True when the user agrees to `question`.
  std::function<bool(QWidget* parent, const QString& question)> confirm;
  // A file to read / to write, or empty when the user cancelled. The save dialog starts with the
  // file name `proposed`.
  std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> openFile;
  std::function<QString(QWidget* parent, const QString& caption, const QString& filter,
                        const QString& proposed)>
      saveFile;
  // A line of text the user typed, starting from `text`; empty when the user cancelled.
  std::function<QString(QWidget* parent, const QString& question, const QString& text)> askText;
  // Removes one record from the book; false with a message in error.
  std::function<bool(results::Book& book, int64_t sheetId, std::string* error)> removeSheet;
};

// Dialogs for confirm and the files; removeSheet is the book's own (results::RemoveSheet).
ResultsHooks DefaultResultsHooks();

}  // namespace quorvel::ui
