#include "results/book.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "results/internal/book_impl.h"
#include "results/output_file.h"
#include "results/schema.h"

namespace quorvel::results {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBookFolder = "quorvel";
constexpr const char* kBookFile = "results.sqlite";
constexpr int kShownProblems = 5;  // integrity problems quoted in a message

bool IsNoRoom(int e) {
  return e == ENOSPC || e == EFBIG || e == EDQUOT;
}
bool IsNotWritable(int e) {
  return e == EACCES || e == EPERM || e == EROFS;
}

uintmax_t SizeOr0(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

fs::path FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Whether the folder the file is in cannot be written: permissions or a read-only disk.
bool FolderNotWritable(const std::string& path) {
  return ::access(FolderOf(path).c_str(), W_OK) != 0 && IsNotWritable(errno);
}

// Whether the file or its folder cannot be written.
bool NotWritable(const std::string& path) {
  return (::access(path.c_str(), W_OK) != 0 && IsNotWritable(errno)) || FolderNotWritable(path);
}

// An SQLite URI that opens the book as a file nobody changes (no locks, no shared files).
std::string UnchangingFileUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : fs::absolute(path).string()) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// Whether the book's disk has next to no room left, or its files have reached this process's file
// size limit. A write that failed for either is reported by SQLite as a plain I/O error when the
// system's error number did not survive to the report.
bool OutOfRoom(const std::string& path) {
  constexpr uintmax_t kNearlyFull = 1 << 20;
  struct statvfs disk {};
  if (::statvfs(FolderOf(path).c_str(), &disk) == 0 &&
      static_cast<uintmax_t>(disk.f_bavail) * disk.f_frsize < kNearlyFull) {
    return true;
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  for (const char* suffix : {"", "-wal", "-journal"}) {
    if (SizeOr0(path + suffix) + kNearlyFull >= limit.rlim_cur) return true;
  }
  return false;
}

// The answers of a PRAGMA integrity_check or quick_check: "ok", or up to kShownProblems lines.
bool RunCheck(SQLite::Database& db, const char* pragma, std::string& problems) {
  SQLite::Statement check(
      db, std::string("PRAGMA ") + pragma + "(" + std::to_string(kShownProblems) + ")");
  std::vector<std::string> lines;
  while (check.executeStep()) lines.push_back(check.getColumn(0).getString());
  if (lines.size() == 1 && lines[0] == "ok") return true;
  problems.clear();
  for (const std::string& line : lines) problems += (problems.empty() ? "" : "; ") + line;
  return false;
}

int PragmaInt(SQLite::Database& db, const char* pragma) {
  return db.execAndGet(std::string("PRAGMA ") + pragma).getInt();
}

// Puts a new book into write-ahead-log mode, which stays with the file. The switch needs the file
// to itself, and SQLite does not wait for that (it never waits to turn a read lock into a write
// lock), so when another program is making the same new book at this moment, wait here.
void SwitchToWriteAheadLog(SQLite::Database& db) {
  constexpr auto kRetry = std::chrono::milliseconds(10);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (true) {
    try {
      db.execAndGet("PRAGMA journal_mode = WAL");
      return;
    } catch (const SQLite::Exception& e) {
      if ((e.getErrorCode() & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > giveUp) {
        throw;
      }
    }
    std::this_thread::sleep_for(kRetry);
  }
}

// The steps from `from` to kBookVersion, in one transaction that also stamps the file as ours.
void Upgrade(SQLite::Database& db, int from) {
  const std::vector<std::string_view>& steps = SchemaSteps();
  for (int v = from; v < kBookVersion; ++v) db.exec(std::string(steps[v]));
  db.exec("PRAGMA application_id = " + std::to_string(kBookApplicationId));
  db.exec("PRAGMA user_version = " + std::to_string(kBookVersion));
}

// What the file's header says it is; throws DamagedBook for a file that is not our book.
// Returns the version, 0 for a new, empty database.
int BookVersionOf(SQLite::Database& db) {
  const int app = PragmaInt(db, "application_id");
  const int version = PragmaInt(db, "user_version");
  if (app == 0 && version == 0) {
    const int tables = db.execAndGet("SELECT count(*) FROM sqlite_schema").getInt();
    if (tables == 0) return 0;
  }
  if (app != kBookApplicationId) {
    throw internal::DamagedBook("it is an SQLite database of another program, not a results book",
                                /*notABook=*/true);
  }
  if (version < 1) throw internal::DamagedBook("its version number is missing");
  return version;
}

// How a book is opened: as usual, or, for reading, in the ways that still work when the usual
// one fails.
enum class Access {
  kShared,    // as usual: with the files beside it that all its programs share
  kAlone,     // for reading only, while no other program has it open: the shared index of its
              // log is kept in this program's memory, so a disk without room for that file
              // (or a folder that cannot take it) still lets it be read, log and all
  kReadOnly,  // as a file nobody changes
};

// The checks of a book just opened, and its settings; upgrades an earlier version. On failure
// the book is left as it was (its write-ahead log is not folded into it on closing).
bool CheckOpened(Book& book, BookMode mode, Access access, std::string* error) {
  SQLite::Database& db = book.impl().db;
  // Until the checks below have passed, closing must not fold the write-ahead log into the file.
  sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  const BookWork opening{BookTask::kOpening};
  const bool ok = internal::Guarded(book, opening, error, [&](SQLite::Database&) {
    int version = 0;
    {
      // One read transaction, so that the checks see one state of a book that another program
      // may be making or changing at this moment.
      SQLite::Transaction snapshot(db);
      version = BookVersionOf(db);
      if (version > kBookVersion) {
        BookFailure newer = internal::FailureOf(BookProblem::kNewerBook, opening, book.path());
        newer.version = version;
        return internal::Fail(book, std::move(newer), error);
      }
      std::string problems;
      if (version > 0 && !RunCheck(db, "quick_check", problems)) {
        throw internal::DamagedBook("integrity check: " + problems);
      }
      snapshot.commit();
    }
    if (access == Access::kShared) {
      sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    const bool readOnly =
        access != Access::kShared || sqlite3_db_readonly(db.getHandle(), "main") == 1;
    if (readOnly && mode == BookMode::kWrite) {
      throw SQLite::Exception("the file cannot be written", SQLITE_READONLY);
    }
    if (readOnly && version < kBookVersion) {
      return internal::Fail(
          book, internal::FailureOf(BookProblem::kNeedsUpgrade, opening, book.path()), error);
    }
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA synchronous = FULL");
    if (readOnly) return true;
    if (db.execAndGet("PRAGMA journal_mode").getString() != "wal") SwitchToWriteAheadLog(db);
    if (version < kBookVersion) {
      SQLite::Transaction upgrade(db, SQLite::TransactionBehavior::IMMEDIATE);
      version = PragmaInt(db, "user_version");  // another program may have done it meanwhile
      if (version < kBookVersion) Upgrade(db, version);
      upgrade.commit();
    }
    return true;
  });
  if (!ok) sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return ok;
}

}  // namespace

std::string DefaultBookPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (data && *data && fs::path(data).is_absolute()) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (base / kBookFolder / kBookFile).string();
}

namespace internal {

BookFailure SqliteFailure(const std::string& path, const BookWork& work, int extendedCode,
                          int systemErrno, const std::string& sqliteMessage) {
  const int code = extendedCode & 0xff;
  BookFailure f = FailureOf(BookProblem::kOther, work, path);
  f.systemErrno = systemErrno;
  if (code == SQLITE_FULL || (code == SQLITE_IOERR && (IsNoRoom(systemErrno) || OutOfRoom(path)))) {
    f.problem = BookProblem::kNoRoom;
  } else if (code == SQLITE_READONLY || ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN) &&
                                         (IsNotWritable(systemErrno) || NotWritable(path)))) {
    f.problem = BookProblem::kReadOnly;
  } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    f.problem = BookProblem::kBusy;
  } else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
    f.problem = code == SQLITE_NOTADB ? BookProblem::kNotABook : BookProblem::kDamaged;
    f.detail = sqliteMessage;
  } else if (code == SQLITE_CANTOPEN) {
    f.problem = BookProblem::kCannotOpen;
  } else if (code == SQLITE_IOERR) {
    f.problem = BookProblem::kDiskFailed;
  } else if (code == SQLITE_NOMEM) {
    f.problem = BookProblem::kNoMemory;
  } else {
    f.problem = BookProblem::kOther;
    f.detail = sqliteMessage;
  }
  return f;
}

bool Refuse(Book& book, const BookWork& work, BookProblem problem, std::string* error,
            int64_t sheet) {
  BookFailure f = FailureOf(problem, work, book.path());
  f.sheet = sheet;
  return Fail(book, std::move(f), error);
}

bool Fail(Book& book, BookFailure failure, std::string* error) {
  SetError(error, BookFailureText(failure));
  book.impl().failure = std::move(failure);
  return false;
}

int SystemErrno(Book& book) {
  return sqlite3_system_errno(book.impl().db.getHandle());
}

}  // namespace internal

Book::Book(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Book::~Book() = default;

const std::string& Book::path() const {
  return impl_->path;
}

const std::string& Book::note() const {
  return impl_->note;
}

const BookFailure& Book::failure() const {
  return impl_->failure;
}

const BookFailure* FailureBehind(const Book& book, const std::string& message) {
  return FailureBehind(book.failure(), message);
}

const BookFailure* FailureBehind(const BookFailure& failure, const std::string& message) {
  return failure.problem != BookProblem::kNone && BookFailureText(failure) == message ? &failure
                                                                                      : nullptr;
}

std::unique_ptr<Book> Book::Open(const std::string& path, BookMode mode, std::string* error,
                                 BookFailure* failure) {
  BookFailure first = internal::FailureOf(BookProblem::kNone, {BookTask::kOpening}, path);
  auto refuse = [&](BookProblem problem, std::string subject = {},
                    int systemErrno = 0) -> std::unique_ptr<Book> {
    first.problem = problem;
    first.subject = std::move(subject);
    first.systemErrno = systemErrno;
    internal::SetError(error, BookFailureText(first));
    if (failure) *failure = first;
    return nullptr;
  };
  if (path.empty()) return refuse(BookProblem::kNoBookNamed);
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (mode == BookMode::kRead && !exists) return refuse(BookProblem::kNoBookHere);
  if (exists && fs::is_directory(path, ec)) return refuse(BookProblem::kIsFolder);
  if (!exists) {
    // Only the default book's folder is made: a folder named by hand that is missing is most
    // likely mistyped, and a book made there would be one the teacher never finds again.
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      if (fs::path(path).lexically_normal() != fs::path(DefaultBookPath()).lexically_normal()) {
        return refuse(BookProblem::kNoFolder, folder.string());
      }
      if (!fs::create_directories(folder, ec)) {
        return refuse(BookProblem::kCannotMakeFolder, folder.string(), ec.value());
      }
    }
  }

  // Opens `name` (the path, or a URI for it) and checks it; the book keeps `path` for messages.
  // What stopped it goes to *failed when given.
  auto attempt = [&](const std::string& name, int flags, Access access,
                     BookFailure* failed) -> std::unique_ptr<Book> {
    std::unique_ptr<Impl> impl;
    try {
      impl = std::make_unique<Impl>(path, SQLite::Database(name, flags, kBusyTimeoutMs));
      if (access == Access::kAlone) {
        // Before the first read: the log's index then lives in this program's memory. The
        // program holds the book to itself while it has it open, and never writes to it.
        impl->db.exec("PRAGMA locking_mode = EXCLUSIVE");
        impl->db.exec("PRAGMA query_only = ON");
      }
    } catch (const SQLite::Exception& e) {
      if (failed) {
        *failed = internal::SqliteFailure(path, {BookTask::kOpening}, e.getExtendedErrorCode(), 0,
                                          e.what());
      }
      return nullptr;
    }
    std::unique_ptr<Book> book(new Book(std::move(impl)));
    if (!CheckOpened(*book, mode, access, nullptr)) {
      if (failed) *failed = book->failure();
      return nullptr;
    }
    if (!exists && fs::exists(path, ec)) {
      book->impl_->note = path + ": a new results book was made here";
    } else if (access == Access::kAlone) {
      book->impl_->note = path +
                          ": read on its own and without writing to it (there is no room left on "
                          "its disk, or its folder cannot be written)";
    } else if (access == Access::kReadOnly) {
      book->impl_->note =
          path + ": read as a file that cannot be written (a read-only disk or folder)";
    }
    return book;
  };
  const int flags = mode == BookMode::kWrite ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE
                                             : SQLite::OPEN_READWRITE;
  if (std::unique_ptr<Book> book = attempt(path, flags, Access::kShared, &first)) return book;
  if (mode == BookMode::kRead) {
    // A full disk, or a folder that cannot take the file beside the book that its programs
    // share: reading needs nothing written, so read it on its own, with its log.
    if (std::unique_ptr<Book> book = attempt(path, flags, Access::kAlone, nullptr)) return book;
    // A read-only book, or one on a read-only disk or in a read-only folder: with nobody able
    // to write it, it can be read as an unchanging file, unless a crash left a log beside it
    // that holds its last records.
    if (NotWritable(path) && SizeOr0(path + "-wal") == 0) {
      if (std::unique_ptr<Book> book =
              attempt(UnchangingFileUri(path), SQLite::OPEN_READONLY | SQLite::OPEN_URI,
                      Access::kReadOnly, nullptr)) {
        return book;
      }
    }
  }
  internal::SetError(error, BookFailureText(first));
  if (failure) *failure = first;
  return nullptr;
}

bool Book::CheckIntegrity(std::string* error) {
  return internal::Guarded(*this, {BookTask::kChecking}, error, [&](SQLite::Database& db) {
    std::string problems;
    if (!RunCheck(db, "integrity_check", problems)) {
      throw internal::DamagedBook("integrity check: " + problems);
    }
    SQLite::Statement orphans(db, "PRAGMA foreign_key_check");
    if (orphans.executeStep()) {
      throw internal::DamagedBook("a record in table '" + orphans.getColumn(0).getString() +
                                  "' refers to one that is missing");
    }
    return true;
  });
}

bool BackupBook(Book& book, const std::string& named, std::string* error) {
  std::string target;
  if (!OutputTarget(named, target, error)) return false;
  std::error_code ec;
  if (fs::equivalent(target, book.path(), ec)) {
    internal::SetError(error, named + ": this is the book itself; name another file");
    return false;
  }
  const std::string temporary = TemporaryNameFor(target);
  auto removeTemporary = [&] {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(temporary + suffix, ec);
  };
  removeTemporary();
  std::string failure;
  bool copied = false;
  try {
    SQLite::Database copy(temporary, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    copied =
        internal::Guarded(book, {BookTask::kCopying, named}, &failure, [&](SQLite::Database& db) {
          SQLite::Backup backup(copy, db);
          backup.executeStep();  // every page in one step: one moment of the book
          return true;
        });
    if (copied) {
      // One file, with nothing beside it: the copy's log is folded in and removed.
      copy.exec("PRAGMA journal_mode = DELETE");
      std::string problems;
      if (!RunCheck(copy, "quick_check", problems)) {
        failure = named + ": the copy does not read back whole (" + problems + ")";
        copied = false;
      }
    }
  } catch (const SQLite::Exception& e) {
    failure = named + ": cannot write the copy (" + e.what() + ")";
    copied = false;
  }
  if (!copied) {
    removeTemporary();
    internal::SetError(error, failure + "; nothing was written");
    return false;
  }
  return Publish(temporary, target, error);
}

}  // namespace quorvel::results
