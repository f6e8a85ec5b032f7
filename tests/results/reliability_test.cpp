// What a book survives: two programs writing at once, a writer killed at any moment, a full disk
// and a read-only file. The writers run in child processes, as separate programs would; they
// tell the test what they did through a pipe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <SQLiteCpp/SQLiteCpp.h>

#include "results/record_rules.h"
#include "results/roster.h"
#include "results/score_table.h"
#include "results/sheets.h"
#include "tests/results/test_book.h"

namespace quorvel::results {
namespace {

namespace fs = std::filesystem;
using testing::BookTest;
using testing::Graded;
using testing::Key;

constexpr int kChildOk = 0;
constexpr int kChildFailed = 3;
constexpr uid_t kNobody = 65534;

// Rounds of the kill test; scripts/results-soak.sh asks for more.
int KillRounds() {
  const char* rounds = std::getenv("QUORVEL_RESULTS_KILL_ROUNDS");
  return rounds ? std::max(1, std::atoi(rounds)) : 4;
}

struct Child {
  pid_t pid = -1;
  int fd = -1;  // the read end of the child's pipe
};

// Runs work(writeEnd) in a child process that exits with its result.
Child Spawn(const std::function<int(int)>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::_exit(work(fds[1]));
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void Send(int fd, const std::string& text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  (void)!::write(fd, &n, sizeof n);
  (void)!::write(fd, text.data(), n);
}

// One message sent with Send; empty at the end of the pipe.
std::string Receive(int fd) {
  uint32_t n = 0;
  if (::read(fd, &n, sizeof n) != sizeof n) return {};
  std::string text(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, text.data() + got, n - got);
    if (r <= 0) return {};
    got += static_cast<size_t>(r);
  }
  return text;
}

std::vector<SheetRecord> AllSheets(Book& book) {
  std::vector<ExamSummary> exams;
  std::vector<SheetRecord> all;
  std::string error;
  EXPECT_TRUE(ListExams(book, exams, &error)) << error;
  for (const ExamSummary& e : exams) {
    std::vector<SheetRecord> sheets;
    EXPECT_TRUE(ListSheets(book, e.exam.id, Pictures::kWith, sheets, &error)) << error;
    all.insert(all.end(), sheets.begin(), sheets.end());
  }
  return all;
}

// Every record whole: all its answers, and points that add up to its score.
void ExpectWholeRecords(const std::vector<SheetRecord>& sheets, size_t questions) {
  for (const SheetRecord& s : sheets) {
    ASSERT_EQ(s.answers.size(), questions) << "sheet " << s.id << " is cut short";
    float total = 0.0f;
    for (const AnswerRecord& a : s.answers) total += a.points;
    EXPECT_EQ(total, s.score) << "sheet " << s.id;
  }
}

const std::vector<std::string> kKey = {"A", "B", "C", "D", "AB"};
const std::vector<std::string> kMarks = {"A", "C", "C", "-", "A"};

// A writer as the grader is one: opens the book, the exam and its key, then saves `count`
// sheets numbered from `first`, each with a small picture; sends every saved sheet's id.
int Writer(const std::string& path, int first, int count, int fd) {
  std::string error;
  std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
  Exam exam;
  ExamKey key;
  if (!book || !OpenExam(*book, "Exam", "sheet.jpg.dat", "fnv1a64:1", exam, &error) ||
      !RecordKey(*book, exam.id, Key(kKey), key, &error)) {
    Send(fd, "error: " + error);
    return kChildFailed;
  }
  for (int i = first; i < first + count; ++i) {
    SheetRecord r = Graded(exam, key, std::to_string(i), kMarks);
    r.png.assign(600, static_cast<unsigned char>(i));
    if (!AddSheet(*book, r, &error)) {
      Send(fd, "error: " + error);
      return kChildFailed;
    }
    Send(fd, std::to_string(r.id));
  }
  return kChildOk;
}

uintmax_t SizeOrZero(const fs::path& p) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(p, ec);
  return ec ? 0 : size;
}

class ReliabilityTest : public BookTest {
 protected:
  // Makes the book with the exam and `count` sheets, and closes it.
  void MakeClosedBook(int count, Exam& exam, ExamKey& key) {
    std::unique_ptr<Book> book = OpenBook();
    ASSERT_TRUE(book);
    MakeExam(*book, Key(kKey), exam, key);
    for (int i = 0; i < count; ++i) Add(*book, Graded(exam, key, std::to_string(i), kMarks));
  }
};

TEST_F(ReliabilityTest, TwoWritersAtOnceBothWaitAndEveryRecordIsKept) {
  constexpr int kEach = 150;
  UseMemoryFolder();
  // Both start on a book that does not exist yet: making it is part of the race.
  const std::string path = BookPath();
  Child a = Spawn([&](int fd) { return Writer(path, 0, kEach, fd); });
  Child b = Spawn([&](int fd) { return Writer(path, 100000, kEach, fd); });
  std::set<int64_t> reported;
  for (const Child& c : {a, b}) {
    for (std::string m = Receive(c.fd); !m.empty(); m = Receive(c.fd)) {
      ASSERT_EQ(m.rfind("error", 0), std::string::npos) << m;
      reported.insert(std::stoll(m));
    }
    ::close(c.fd);
  }
  EXPECT_EQ(Wait(a.pid), kChildOk);
  EXPECT_EQ(Wait(b.pid), kChildOk);
  EXPECT_EQ(reported.size(), 2u * kEach);

  std::unique_ptr<Book> book = OpenBook(BookMode::kRead);
  ASSERT_TRUE(book);
  std::string error;
  EXPECT_TRUE(book->CheckIntegrity(&error)) << error;
  std::vector<ExamSummary> exams;
  ASSERT_TRUE(ListExams(*book, exams, &error)) << error;
  EXPECT_EQ(exams.size(), 1u) << "both writers must find the one exam";
  const std::vector<SheetRecord> sheets = AllSheets(*book);
  std::set<int64_t> stored;
  std::set<std::string> numbers;
  for (const SheetRecord& s : sheets) {
    stored.insert(s.id);
    numbers.insert(s.studentNumber);
  }
  EXPECT_EQ(stored, reported);
  EXPECT_TRUE(numbers.count("0") && numbers.count(std::to_string(kEach - 1)) &&
              numbers.count("100000") && numbers.count(std::to_string(100000 + kEach - 1)));
  ExpectWholeRecords(sheets, kKey.size());
}

// Two programs grade the same pile of sheets into one book at the same moment (two batch runs,
// or the live reader and a batch run): each sheet is kept once, however their looks and inserts
// interleave.
TEST_F(ReliabilityTest, TwoWritersGradingTheSameSheetsKeepEachOnce) {
  constexpr int kSheets = 178;
  UseMemoryFolder();
  Exam exam;
  ExamKey key;
  ASSERT_NO_FATAL_FAILURE(MakeClosedBook(0, exam, key));
  const std::string path = BookPath();
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  auto grader = [&](int fd) {
    ::close(start[1]);
    std::string error;
    std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
    if (!book) {
      Send(fd, "error: " + error);
      return kChildFailed;
    }
    char go = 0;
    if (::read(start[0], &go, 1) != 0) return kChildFailed;  // the test closes it for both
    int added = 0;
    for (int i = 0; i < kSheets; ++i) {
      SheetRecord r = Graded(exam, key, std::to_string(240000 + i), kMarks);
      RecordVerdict verdict;
      if (!RecordReading(*book, r, SheetIdentity::kByNumber, {}, verdict, &error)) {
        Send(fd, "error: " + error);
        return kChildFailed;
      }
      if (verdict.outcome == RecordOutcome::kWaits) {
        Send(fd, "error: the same sheet was sent to a look");
        return kChildFailed;
      }
      added += verdict.outcome == RecordOutcome::kRecorded ? 1 : 0;
    }
    Send(fd, std::to_string(added));
    return kChildOk;
  };
  Child a = Spawn(grader);
  Child b = Spawn(grader);
  ::close(start[0]);
  ::close(start[1]);  // both go
  int added = 0;
  for (const Child& c : {a, b}) {
    const std::string m = Receive(c.fd);
    ::close(c.fd);
    ASSERT_EQ(m.rfind("error", 0), std::string::npos) << m;
    added += std::stoi(m);
  }
  EXPECT_EQ(Wait(a.pid), kChildOk);
  EXPECT_EQ(Wait(b.pid), kChildOk);

  std::unique_ptr<Book> book = OpenBook(BookMode::kRead);
  ASSERT_TRUE(book);
  std::map<std::string, int> records;
  for (const SheetRecord& s : AllSheets(*book)) ++records[s.studentNumber];
  EXPECT_EQ(records.size(), static_cast<size_t>(kSheets));
  for (const auto& [number, count] : records) EXPECT_EQ(count, 1) << number << " recorded twice";
  EXPECT_EQ(added, kSheets) << "the writers say they added what the book holds";
}

// The disk is full when a book is opened to be read, after a writer was killed with its last
// records still in the log beside the book: the file the book's programs share cannot be made
// (the reader runs with a file size limit of one byte, so every write fails as on a full disk).
// Looking into the book, checking and listing it still work, with every record, and nothing of
// the book's files changes.
TEST_F(ReliabilityTest, FullDiskStillLetsTheBookBeRead) {
  constexpr int kBefore = 3;
  constexpr int kInLog = 4;
  Exam exam;
  ExamKey key;
  ASSERT_NO_FATAL_FAILURE(MakeClosedBook(kBefore, exam, key));
  const std::string path = BookPath();
  Child killed = Spawn([&](int fd) {
    std::string error;
    std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
    for (int i = 0; book && i < kInLog; ++i) {
      SheetRecord r = Graded(exam, key, "late" + std::to_string(i), kMarks);
      if (!AddSheet(*book, r, &error)) break;
    }
    Send(fd, error);
    ::kill(::getpid(), SIGKILL);  // the log is never folded into the book
    return kChildFailed;
  });
  ASSERT_EQ(Receive(killed.fd), "");
  ::close(killed.fd);
  ASSERT_EQ(Wait(killed.pid), -SIGKILL);
  ASSERT_GT(SizeOrZero(path + "-wal"), 0u) << "the last records are in the log";
  fs::remove(path + "-shm");
  const std::string book = testing::ReadFile(path);
  const std::string log = testing::ReadFile(path + "-wal");

  for (const BookMode mode : {BookMode::kRead, BookMode::kWrite}) {
    Child c = Spawn([&](int fd) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return kChildFailed;
      std::string error;
      std::unique_ptr<Book> b = Book::Open(path, mode, &error);
      std::vector<SheetRecord> sheets;
      if (!b || !b->CheckIntegrity(&error) ||
          !ListSheets(*b, exam.id, Pictures::kWithout, sheets, &error)) {
        Send(fd, "error: " + error);
        return kChildOk;
      }
      // The export's table is read too (writing its file needs another disk).
      ScoreTable table;
      if (!LoadScoreTable(*b, exam, table, &error)) {
        Send(fd, "error: " + error);
        return kChildOk;
      }
      Send(fd, std::to_string(sheets.size()) + " " + std::to_string(table.rows.size()));
      SheetRecord r = Graded(exam, key, "new", kMarks);
      Send(fd, AddSheet(*b, r, &error) ? "saved" : error);
      return kChildOk;
    });
    const std::string read = Receive(c.fd);
    const std::string add = Receive(c.fd);
    ::close(c.fd);
    ASSERT_EQ(Wait(c.pid), kChildOk);
    if (mode == BookMode::kRead) {
      EXPECT_EQ(read, std::to_string(kBefore + kInLog) + " " + std::to_string(kBefore + kInLog))
          << "every record, those in the log too";
      EXPECT_NE(add.find("nothing of it was saved"), std::string::npos) << add;
    } else {
      // Grading needs room: it says so and saves nothing.
      EXPECT_NE(read.find("no room left on the disk"), std::string::npos) << read;
    }
    EXPECT_EQ(testing::ReadFile(path), book);
    EXPECT_EQ(testing::ReadFile(path + "-wal"), log);
  }
}

// A change that fails halfway (here: a trigger put into the book refuses one row of it, as a full
// disk or a crash would stop it) leaves nothing of itself: each change is one transaction. The
// book holds two exams with keys first, so that ids differ between the tables.
TEST_F(ReliabilityTest, ChangeThatFailsHalfwayLeavesNothing) {
  struct Case {
    const char* change;
    const char* refused;  // the trigger's table and condition
    bool keySavedFirst;   // a new key is saved, whole, before the change that fails
    std::function<bool(Book&, const Exam&, const ExamKey&, std::string&)> run;
  };
  const std::vector<Case> cases = {
      {"saving a new key", "exam_key_question WHEN NEW.question = 2", false,
       [](Book& b, const Exam& e, const ExamKey&, std::string& error) {
         ExamKey key;
         return RecordKey(b, e.id, Key({"D", "D", "D", "D", "D"}), key, &error);
       }},
      {"saving a sheet", "sheet_answer WHEN NEW.question = 2", false,
       [](Book& b, const Exam& e, const ExamKey& k, std::string& error) {
         SheetRecord r = Graded(e, k, "2001", kMarks);
         r.png.assign(100, 1);
         return AddSheet(b, r, &error);
       }},
      {"correcting a sheet", "sheet_answer WHEN NEW.question = 2", false,
       [](Book& b, const Exam& e, const ExamKey&, std::string& error) {
         std::vector<SheetRecord> sheets;
         SheetRecord corrected;
         return ListSheets(b, e.id, Pictures::kWithout, sheets, &error) &&
                CorrectSheet(b, sheets[0].id, {"2002", {1, 1, 1, 1, 1}}, corrected, &error);
       }},
      {"re-grading the exam", "sheet WHEN NEW.student_number = '1'", true,
       [](Book& b, const Exam& e, const ExamKey&, std::string& error) {
         ExamKey newer;
         int regraded = 0;
         return RecordKey(b, e.id, Key({"B", "B", "B", "B", "B"}), newer, &error) &&
                RegradeExam(b, e.id, regraded, &error);
       }},
      {"importing the roster", "roster WHEN NEW.number = '3'", false,
       [](Book& b, const Exam&, const ExamKey&, std::string& error) {
         RosterImport import;
         return ImportRoster(b, {{"1", "A", "", 2}, {"2", "B", "", 3}, {"3", "C", "", 4}}, import,
                             &error);
       }},
  };
  const char* tables[] = {"exam",    "exam_key", "exam_key_question", "sheet", "sheet_answer",
                          "picture", "roster"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    fs::remove(BookPath());
    fs::remove(BookPath() + "-wal");
    fs::remove(BookPath() + "-shm");
    std::unique_ptr<Book> book = OpenBook();
    ASSERT_TRUE(book);
    std::string error;
    Exam other;
    Exam exam;
    ExamKey key;
    ExamKey unused;
    ASSERT_TRUE(OpenExam(*book, "Other", "o.jpg.dat", "fnv1a64:o", other, &error)) << error;
    ASSERT_TRUE(RecordKey(*book, other.id, Key({"A"}), unused, &error)) << error;
    MakeExam(*book, Key(kKey), exam, key);
    for (int i = 0; i < 3; ++i) Add(*book, Graded(exam, key, std::to_string(i), kMarks));
    // The trigger is part of the book's schema, so the book's own connection meets it.
    SQLite::Database side(BookPath(), SQLite::OPEN_READWRITE);
    side.exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + c.refused +
              " BEGIN SELECT RAISE(ABORT, 'refused halfway'); END");
    std::map<std::string, int> before;
    for (const char* t : tables)
      before[t] = side.execAndGet(std::string("SELECT count(*) FROM ") + t).getInt();

    EXPECT_FALSE(c.run(*book, exam, key, error));
    EXPECT_NE(error.find("refused halfway"), std::string::npos) << error;
    for (const char* t : tables) {
      if (c.keySavedFirst && std::string(t).rfind("exam_key", 0) == 0) continue;
      EXPECT_EQ(side.execAndGet(std::string("SELECT count(*) FROM ") + t).getInt(), before[t])
          << "table " << t;
    }
    side.exec("DROP TRIGGER refuse");
    EXPECT_TRUE(book->CheckIntegrity(&error)) << error;
    EXPECT_TRUE(c.run(*book, exam, key, error)) << "without the refusal it goes through: " << error;
  }
}

// A new, empty book that another program is about to write into (it holds the write lock) when
// this one opens it and turns it into a write-ahead-log book: SQLite does not wait for the lock
// there by itself, so opening must.
TEST_F(ReliabilityTest, OpeningANewBookWaitsForAnotherWriter) {
  constexpr int kHoldMs = 300;
  const std::string path = BookPath();
  { SQLite::Database make(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE); }
  Child holder = Spawn([&](int fd) {
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    db.exec("BEGIN IMMEDIATE");
    Send(fd, "holding");
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
    db.exec("ROLLBACK");
    return kChildOk;
  });
  ASSERT_EQ(Receive(holder.fd), "holding");
  std::string error;
  std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
  EXPECT_TRUE(book) << error;
  ::close(holder.fd);
  EXPECT_EQ(Wait(holder.pid), kChildOk);
}

TEST_F(ReliabilityTest, WriterKilledAtAnyMomentLeavesAWholeBookWithEveryCommittedRecord) {
  constexpr int kRecords = 1000;
  UseMemoryFolder();
  std::mt19937 random(std::random_device{}());
  const int rounds = KillRounds();
  size_t checked = 0;
  size_t unreported = 0;
  for (int round = 0; round < rounds; ++round) {
    fs::remove(BookPath());
    const int killAfter = std::uniform_int_distribution<int>(0, kRecords - 1)(random);
    const int delayUs = std::uniform_int_distribution<int>(0, 3000)(random);
    SCOPED_TRACE("round " + std::to_string(round) + ": kill after " + std::to_string(killAfter) +
                 " records and " + std::to_string(delayUs) + " us");
    const std::string path = BookPath();
    Child c = Spawn([&](int fd) { return Writer(path, 0, kRecords, fd); });
    std::set<int64_t> reported;
    bool killed = false;
    for (std::string m = Receive(c.fd); !m.empty(); m = Receive(c.fd)) {
      ASSERT_EQ(m.rfind("error", 0), std::string::npos) << m;
      reported.insert(std::stoll(m));
      if (!killed && static_cast<int>(reported.size()) > killAfter) {
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(c.pid, SIGKILL);
        killed = true;
      }
    }
    ::close(c.fd);
    Wait(c.pid);

    std::unique_ptr<Book> book = OpenBook();
    ASSERT_TRUE(book);
    std::string error;
    ASSERT_TRUE(book->CheckIntegrity(&error)) << error;
    const std::vector<SheetRecord> sheets = AllSheets(*book);
    std::set<int64_t> stored;
    for (const SheetRecord& s : sheets) stored.insert(s.id);
    for (const int64_t id : reported) EXPECT_TRUE(stored.count(id)) << "lost sheet " << id;
    // At most the one record committed in the moment before its id could be sent.
    EXPECT_LE(stored.size(), reported.size() + 1);
    checked += stored.size();
    unreported += stored.size() - std::min(stored.size(), reported.size());
    ExpectWholeRecords(sheets, kKey.size());
    for (const SheetRecord& s : sheets) {
      ASSERT_EQ(s.png.size(), 600u) << "picture of sheet " << s.id;
    }
    // The book goes on taking records.
    Exam exam;
    ExamKey key;
    ASSERT_TRUE(OpenExam(*book, "Exam", "sheet.jpg.dat", "fnv1a64:1", exam, &error)) << error;
    ASSERT_TRUE(RecordKey(*book, exam.id, Key(kKey), key, &error)) << error;
    Add(*book, Graded(exam, key, "after", kMarks));
  }
  std::cout << rounds << " writers killed; " << checked << " saved sheets found whole, "
            << unreported << " of them saved in the moment before the writer could report it\n";
}

// The disk fills up while sheets with large pictures are being saved. By default the writer runs
// with a file size limit just above what the book's files hold, so the next write past it fails
// as on a full disk; the limit is the process's own, so CI needs no file system of its own.
// scripts/results-soak.sh also runs it on a small file system of its own making, named by
// QUORVEL_RESULTS_FULL_DISK_DIR, which the writer fills up for real.
TEST_F(ReliabilityTest, FullDiskGivesAClearMessageAndNoHalfRecord) {
  constexpr int kBefore = 5;
  constexpr size_t kBigPicture = 256 << 10;
  constexpr uintmax_t kRoom = 64 << 10;
  constexpr int kMostSheets = 10000;
  const char* smallDisk = std::getenv("QUORVEL_RESULTS_FULL_DISK_DIR");
  if (smallDisk) UseFolder(fs::path(smallDisk) / Dir().filename());
  Exam exam;
  ExamKey key;
  ASSERT_NO_FATAL_FAILURE(MakeClosedBook(kBefore, exam, key));
  const std::string path = BookPath();
  Child c = Spawn([&](int fd) {
    std::string error;
    std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
    if (!book) {
      Send(fd, "open: " + error);
      return kChildFailed;
    }
    if (!smallDisk) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      const uintmax_t largest = std::max(SizeOrZero(path), SizeOrZero(path + "-wal"));
      const rlimit limit{largest + kRoom, largest + kRoom};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        Send(fd, "setrlimit failed");
        return kChildFailed;
      }
    }
    std::mt19937 noise(7);
    for (int saved = 0; saved < kMostSheets; ++saved) {
      SheetRecord big = Graded(exam, key, "big" + std::to_string(saved), kMarks);
      for (size_t i = 0; i < kBigPicture; ++i)
        big.png.push_back(static_cast<unsigned char>(noise()));
      if (!AddSheet(*book, big, &error)) {
        Send(fd, std::to_string(saved));
        Send(fd, error);
        return kChildOk;
      }
    }
    Send(fd, "the disk never filled up");
    return kChildFailed;
  });
  const std::string saved = Receive(c.fd);
  const std::string message = Receive(c.fd);
  ::close(c.fd);
  ASSERT_EQ(Wait(c.pid), kChildOk) << saved << message;
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find("no room left on the disk"), std::string::npos) << message;
  EXPECT_NE(message.find("nothing of it was saved"), std::string::npos) << message;

  std::unique_ptr<Book> book = OpenBook(BookMode::kRead);
  ASSERT_TRUE(book);
  std::string error;
  EXPECT_TRUE(book->CheckIntegrity(&error)) << error;
  const std::vector<SheetRecord> sheets = AllSheets(*book);
  EXPECT_EQ(sheets.size(), kBefore + std::stoul(saved)) << "every sheet saved, and no half one";
  std::cout << "the disk was full after " << saved << " more sheet(s) of " << (kBigPicture >> 10)
            << " KiB pictures\n";
  ExpectWholeRecords(sheets, kKey.size());
  if (!smallDisk) {
    Add(*book, Graded(exam, key, "later", kMarks));
    EXPECT_EQ(AllSheets(*book).size(), kBefore + std::stoul(saved) + 1);
  }
}

// The book's file is made read-only, then its folder too (as on a read-only disk, where SQLite
// cannot make the files beside the book that readers share). Root may write anything, so when
// the test runs as root the writer gives up root's rights first (to the user nobody), as a
// teacher's program has none.
TEST_F(ReliabilityTest, ReadOnlyBookGivesAClearMessageAndCanStillBeRead) {
  constexpr int kBefore = 3;
  Exam exam;
  ExamKey key;
  ASSERT_NO_FATAL_FAILURE(MakeClosedBook(kBefore, exam, key));
  const std::string path = BookPath();
  const std::string before = testing::ReadFile(path);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  for (const mode_t folder : {0777, 0555}) {
    SCOPED_TRACE(folder == 0777 ? "read-only file" : "read-only file and folder");
    // What the reader before left beside the book goes: a read-only disk has none of it.
    for (const char* shared : {"-wal", "-shm"}) fs::remove(path + shared);
    ASSERT_EQ(::chmod(Dir().c_str(), folder), 0);
    Child c = Spawn([&](int fd) {
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        Send(fd, "cannot become nobody");
        return kChildFailed;
      }
      std::string error;
      if (Book::Open(path, BookMode::kWrite, &error)) {
        Send(fd, "opened for writing");
        return kChildFailed;
      }
      Send(fd, error);
      std::unique_ptr<Book> book = Book::Open(path, BookMode::kRead, &error);
      if (!book) {
        Send(fd, "cannot read: " + error);
        return kChildFailed;
      }
      std::vector<SheetRecord> sheets;
      if (!ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error) ||
          sheets.size() != kBefore) {
        Send(fd, "sheets not read: " + error);
        return kChildFailed;
      }
      SheetRecord r = Graded(exam, key, "new", kMarks);
      if (AddSheet(*book, r, &error)) {
        Send(fd, "saved into a read-only book");
        return kChildFailed;
      }
      Send(fd, error);
      // And on a full disk besides (no room for the file readers share): still readable.
      book.reset();
      std::error_code ec;
      fs::remove(path + "-shm", ec);
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit full{1, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &full) != 0) return kChildFailed;
      book = Book::Open(path, BookMode::kRead, &error);
      if (!book || !ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error) ||
          sheets.size() != kBefore) {
        Send(fd, "cannot read on a full disk: " + error);
        return kChildFailed;
      }
      return kChildOk;
    });
    const std::string openMessage = Receive(c.fd);
    const std::string addMessage = Receive(c.fd);
    ::close(c.fd);
    ASSERT_EQ(Wait(c.pid), kChildOk) << openMessage << "\n" << addMessage;
    for (const std::string& m : {openMessage, addMessage}) {
      EXPECT_NE(m.find(path), std::string::npos) << m;
      EXPECT_NE(m.find("the book is read-only"), std::string::npos) << m;
      EXPECT_NE(m.find("Make the file and its folder writable"), std::string::npos) << m;
    }
    EXPECT_EQ(testing::ReadFile(path), before);
  }
  ASSERT_EQ(::chmod(Dir().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  std::unique_ptr<Book> book = OpenBook(BookMode::kRead);
  ASSERT_TRUE(book);
  EXPECT_EQ(AllSheets(*book).size(), static_cast<size_t>(kBefore));
}

}  // namespace
}  // namespace quorvel::results
