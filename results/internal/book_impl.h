// Inside the results library only: the open database behind a Book, and the guard that turns the
// wrapper's exceptions into messages that name the book and say what to do.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include "results/book.h"

namespace quorvel::results {

struct Book::Impl {
  Impl(std::string p, SQLite::Database d) : path(std::move(p)), db(std::move(d)) {}
  std::string path;
  SQLite::Database db;
  std::string note;  // Book::note()
};

namespace internal {

// A message for a failed SQLite call on the book at path while `doing` (e.g. "saving the sheet"):
// a full disk, a read-only book, a busy book, a damaged book or another fault, and what to do.
// systemErrno: sqlite3_system_errno() right after the failure.
std::string FailureMessage(const std::string& path, const std::string& doing, int extendedCode,
                           int systemErrno, const std::string& sqliteMessage);

// A book whose contents break the rules this library keeps (a damaged or hand-edited file).
class DamagedBook : public std::exception {
 public:
  explicit DamagedBook(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

inline void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

std::string DamagedMessage(const std::string& path, const std::string& doing,
                           const std::string& problem);

int SystemErrno(Book& book);

// Runs work(db); an exception from it becomes false and a message. A transaction that work
// opened is rolled back by its destructor before the message is made, so a failed call leaves
// nothing of its change in the book.
template <class Work>
bool Guarded(Book& book, const std::string& doing, std::string* error, Work&& work) {
  try {
    return std::forward<Work>(work)(book.impl().db);
  } catch (const SQLite::Exception& e) {
    // Exceptions made by the wrapper itself carry no extended code.
    const int code = e.getExtendedErrorCode() != -1 ? e.getExtendedErrorCode() : e.getErrorCode();
    SetError(error, FailureMessage(book.path(), doing, code, SystemErrno(book), e.what()));
  } catch (const DamagedBook& e) {
    SetError(error, DamagedMessage(book.path(), doing, e.what()));
  } catch (const std::bad_alloc&) {
    SetError(error, book.path() + ": out of memory while " + doing);
  } catch (const std::exception& e) {
    SetError(error, book.path() + ": " + doing + " failed: " + e.what());
  }
  return false;
}

}  // namespace internal
}  // namespace quorvel::results
