// Inside the results library only: the open database behind a Book, and the guard that turns the
// wrapper's exceptions into failures (values, with an English message that names the book and says
// what to do).
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include "results/book.h"
#include "results/book_failure.h"

namespace quorvel::results {

struct Book::Impl {
  Impl(std::string p, SQLite::Database d) : path(std::move(p)), db(std::move(d)) {}
  std::string path;
  SQLite::Database db;
  std::string note;     // Book::note()
  BookFailure failure;  // Book::failure()
};

namespace internal {

// What a failed SQLite call on the book at path while doing `work` found: a full disk, a read-only
// book, a busy book, a damaged book or another fault. systemErrno: sqlite3_system_errno() right
// after the failure.
BookFailure SqliteFailure(const std::string& path, const BookWork& work, int extendedCode,
                          int systemErrno, const std::string& sqliteMessage);

// A book whose contents break the rules this library keeps (a damaged or hand-edited file), or a
// file that is not a results book at all.
class DamagedBook : public std::exception {
 public:
  explicit DamagedBook(std::string what, bool notABook = false)
      : what_(std::move(what)), notABook_(notABook) {}
  const char* what() const noexcept override { return what_.c_str(); }
  bool notABook() const { return notABook_; }

 private:
  std::string what_;
  bool notABook_;
};

inline void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

inline BookFailure FailureOf(BookProblem problem, const BookWork& work, const std::string& path) {
  BookFailure f;
  f.problem = problem;
  f.work = work;
  f.path = path;
  return f;
}

// Refuses the work on the book for `problem` about `sheet`: Fail with those values.
bool Refuse(Book& book, const BookWork& work, BookProblem problem, std::string* error,
            int64_t sheet = 0);

// Keeps the failure as the book's last one and puts its English message into error; false.
bool Fail(Book& book, BookFailure failure, std::string* error);

int SystemErrno(Book& book);

// Runs work(db); an exception from it becomes false and a message. A transaction that work
// opened is rolled back by its destructor before the message is made, so a failed call leaves
// nothing of its change in the book.
template <class Work>
bool Guarded(Book& book, const BookWork& work, std::string* error, Work&& run) {
  BookFailure failure;  // made only when the work fails
  try {
    return std::forward<Work>(run)(book.impl().db);
  } catch (const SQLite::Exception& e) {
    // Exceptions made by the wrapper itself carry no extended code.
    const int code = e.getExtendedErrorCode() != -1 ? e.getExtendedErrorCode() : e.getErrorCode();
    failure = SqliteFailure(book.path(), work, code, SystemErrno(book), e.what());
  } catch (const DamagedBook& e) {
    failure =
        FailureOf(e.notABook() ? BookProblem::kNotABook : BookProblem::kDamaged, work, book.path());
    failure.detail = e.what();
  } catch (const std::bad_alloc&) {
    failure = FailureOf(BookProblem::kNoMemory, work, book.path());
  } catch (const std::exception& e) {
    failure = FailureOf(BookProblem::kOther, work, book.path());
    failure.detail = e.what();
  }
  return Fail(book, std::move(failure), error);
}

}  // namespace internal
}  // namespace quorvel::results
