// The results book: one SQLite file that keeps a teacher's exams, graded sheets and roster beyond
// the program's life, a crash or a pulled plug. Opening checks that the file is a whole results
// book, upgrades a book of an earlier version and never writes to a damaged one.
#pragma once

#include <memory>
#include <string>

#include "results/book_failure.h"

namespace quorvel::results {

// The book used when none is named: $XDG_DATA_HOME/quorvel/results.sqlite, or
// ~/.local/share/quorvel/results.sqlite when XDG_DATA_HOME is unset or not absolute.
// Empty when neither XDG_DATA_HOME nor HOME gives a folder.
std::string DefaultBookPath();

enum class BookMode {
  kWrite,  // for grading and imports: made when missing (in a folder that exists; the default
           // book's folder is made too), must be writable
  kRead,   // for looking and exporting: must exist; a read-only file is fine
};

// One open book. Every change is a transaction of its own, committed (and synced) before the
// call returns. Calls on one Book must not overlap: use one Book per thread, or serialise.
// Several programs may open the same book at once; a writer waits up to kBusyTimeoutMs for
// another one. The functions that work on a book are in exams.h, sheets.h and roster.h.
class Book {
 public:
  // Opens the book at path. Fails (nullptr, message in error) when the file is not a results
  // book, comes from a newer version (the message says which), is damaged (quick integrity
  // check), or, in kWrite mode, cannot be written. A damaged, foreign or newer file is left
  // exactly as it was. In kRead mode a book whose disk is full, or whose folder cannot be
  // written, is still opened for reading (see note()).
  // failure, when given, receives the same in values.
  static std::unique_ptr<Book> Open(const std::string& path, BookMode mode, std::string* error,
                                    BookFailure* failure = nullptr);

  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  const std::string& path() const;

  // What a program should tell about how the book was opened, or empty: that this call made a
  // new book, or that it is read in a way that cannot write (a full disk, a read-only folder).
  const std::string& note() const;

  // What stopped the last call on this book that failed in the book itself (busy, full, damaged
  // ...): the values of the English message that call gave. A call refused for what it was asked
  // (a missing exam, a key of the wrong length) leaves it as it was, so a caller that words it
  // checks that its BookFailureText is the message it got (see FailureBehind).
  const BookFailure& failure() const;

  // The whole integrity check (every page, every index). False with the problems found (at most
  // a few) in error.
  bool CheckIntegrity(std::string* error);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Book(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Copies the whole book, the records still in its write-ahead log included, into one file at
// `target` through SQLite's online backup, while other programs may go on writing to it (the copy
// is of one moment). The copy is a book of its own: it needs no -wal or -shm file beside it.
// Written under a temporary name and renamed at the end, as the exports are; never over the book
// itself, a device or a folder.
bool BackupBook(Book& book, const std::string& target, std::string* error);

// The book's last failure when it is what `message` says, otherwise nullptr (the message then
// came from elsewhere: a wrong argument, an export file).
const BookFailure* FailureBehind(const Book& book, const std::string& message);
// The same for the failure of a book that was not opened.
const BookFailure* FailureBehind(const BookFailure& failure, const std::string& message);

}  // namespace quorvel::results
