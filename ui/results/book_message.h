// A results book's failure (busy, full, read-only, damaged, newer ...) worded in the window's
// language for its messages; the results library gives the same failure in English to the
// command-line tools.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

#include "results/book.h"
#include "results/book_failure.h"

namespace quorvel::ui {

class BookMessage {
  Q_DECLARE_TR_FUNCTIONS(BookMessage)

 public:
  // The failure, naming the book (or its folder) and saying what to do.
  static QString Describe(const results::BookFailure& failure);

  // What a call on `book` that failed with `error` tells the teacher: the book's failure worded
  // here when it is what error says, otherwise error as it is (a refusal of what was asked).
  static QString Of(const results::Book& book, const std::string& error);

  // The same for a book that could not be opened.
  static QString Of(const results::BookFailure& failure, const std::string& error);
};

}  // namespace quorvel::ui
