// Opening the results book: where it lives, what a new one holds, the upgrade of a book made by
// the first version, and files that are not whole books, which are reported and left untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <SQLiteCpp/SQLiteCpp.h>

#include "results/book.h"
#include "results/roster.h"
#include "results/schema.h"
#include "results/sheets.h"
#include "tests/results/test_book.h"

namespace quorvel::results {
namespace {

namespace fs = std::filesystem;
using testing::BookTest;
using testing::ReadFile;
using testing::WriteFile;

// The tables as the first released version made them. Kept here, frozen, so that a change to the
// library's first step cannot hide a book the upgrade no longer reads.
constexpr const char* kFirstVersionTables = R"sql(
CREATE TABLE exam (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, template_file TEXT NOT NULL,
  template_hash TEXT NOT NULL, created TEXT NOT NULL) STRICT;
CREATE TABLE exam_key (
  id INTEGER PRIMARY KEY, exam_id INTEGER NOT NULL REFERENCES exam(id),
  created TEXT NOT NULL) STRICT;
CREATE TABLE exam_key_question (
  key_id INTEGER NOT NULL REFERENCES exam_key(id), question INTEGER NOT NULL,
  key_mask INTEGER NOT NULL, full_points REAL NOT NULL, partial_points REAL NOT NULL,
  wrong_points REAL NOT NULL, option_count INTEGER NOT NULL,
  PRIMARY KEY (key_id, question)) STRICT, WITHOUT ROWID;
CREATE TABLE sheet (
  id INTEGER PRIMARY KEY, exam_id INTEGER NOT NULL REFERENCES exam(id),
  key_id INTEGER NOT NULL REFERENCES exam_key(id), graded_at TEXT NOT NULL,
  source TEXT NOT NULL, student_number TEXT NOT NULL, student_name TEXT NOT NULL,
  score REAL NOT NULL, picture BLOB) STRICT;
CREATE INDEX sheet_by_exam ON sheet (exam_id, student_number);
CREATE TABLE sheet_answer (
  sheet_id INTEGER NOT NULL REFERENCES sheet(id), question INTEGER NOT NULL,
  marked_mask INTEGER NOT NULL, points REAL NOT NULL, uncertain INTEGER NOT NULL,
  PRIMARY KEY (sheet_id, question)) STRICT, WITHOUT ROWID;
CREATE TABLE roster (number TEXT PRIMARY KEY, name TEXT NOT NULL) STRICT;
PRAGMA application_id = 1364350530;
PRAGMA user_version = 1;
PRAGMA journal_mode = WAL;
)sql";

// A first-version book as a teacher would have it: one exam, its key (A, BC), a sheet with its
// picture, a sheet without one and a roster entry.
void MakeFirstVersionBook(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(kFirstVersionTables);
  db.exec(R"sql(
INSERT INTO exam VALUES (1, '期中', 'sheet.jpg.dat', 'fnv1a64:00000000000000aa',
                         '2024-11-05T09:00:00+08:00');
INSERT INTO exam_key VALUES (1, 1, '2024-11-05T09:00:00+08:00');
INSERT INTO exam_key_question VALUES (1, 0, 1, 2.0, 1.0, 0.0, 4), (1, 1, 6, 2.0, 1.0, 0.0, 4);
INSERT INTO sheet VALUES (1, 1, 1, '2024-11-05T09:10:00+08:00', 'camera', '1001', '张三', 3.0,
                          x'89504E470D0A1A0A');
INSERT INTO sheet VALUES (2, 1, 1, '2024-11-05T09:11:00+08:00', 'camera', '10?2', '', 0.0, NULL);
INSERT INTO sheet_answer VALUES (1, 0, 1, 2.0, 0), (1, 1, 2, 1.0, 1), (2, 0, 0, 0.0, 0),
                                (2, 1, 8, 0.0, 0);
INSERT INTO roster VALUES ('1001', '张三');
)sql");
}

int PragmaOf(const std::string& path, const char* pragma) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  return db.execAndGet(std::string("PRAGMA ") + pragma).getInt();
}

// Sets an environment variable for one test and puts back what it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* now = std::getenv(name)) before_ = now;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// The default book is made with its folder on first use.
TEST_F(BookTest, NewBookIsMadeWithItsFolderVersionAndWriteAheadLog) {
  ScopedEnv data("XDG_DATA_HOME", (Dir() / "deeper" / "data").string());
  const std::string path = DefaultBookPath();
  ASSERT_EQ(path, (Dir() / "deeper" / "data" / "quorvel" / "results.sqlite").string());
  std::string error;
  {
    std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
    ASSERT_TRUE(book) << error;
    EXPECT_EQ(book->note(), path + ": a new results book was made here");
  }
  {
    std::unique_ptr<Book> again = Book::Open(path, BookMode::kWrite, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->note(), "") << "only the call that made it says so";
  }
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(PragmaOf(path, "user_version"), kBookVersion);
  EXPECT_EQ(PragmaOf(path, "application_id"), kBookApplicationId);
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
  for (const char* table :
       {"exam", "exam_key", "exam_key_question", "sheet", "sheet_answer", "picture", "roster"}) {
    EXPECT_TRUE(db.tableExists(table)) << table;
  }
}

// A book named by hand in a folder that does not exist (a mistyped --book) is refused: no
// folder and no book is made, and the message names the missing folder.
TEST_F(BookTest, NamedBookInAMissingFolderIsRefusedAndNothingIsMade) {
  for (const char* name : {"mistyped/results.sqlite", "two/levels/results.sqlite"}) {
    SCOPED_TRACE(name);
    const fs::path path = Dir() / name;
    std::string error;
    EXPECT_FALSE(Book::Open(path.string(), BookMode::kWrite, &error));
    EXPECT_NE(error.find("there is no folder " + path.parent_path().string()), std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(Dir() / fs::path(name).begin()->string()));
  }
  std::string error;
  std::unique_ptr<Book> book = Book::Open(BookPath(), BookMode::kWrite, &error);
  ASSERT_TRUE(book) << error << " (a folder that exists takes a new book)";
  EXPECT_EQ(book->note(), BookPath() + ": a new results book was made here");
}

TEST_F(BookTest, ReadModeNeverMakesABook) {
  std::string error;
  EXPECT_FALSE(Book::Open(BookPath(), BookMode::kRead, &error));
  EXPECT_NE(error.find("there is no results book here"), std::string::npos) << error;
  EXPECT_NE(error.find(BookPath()), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(BookPath()));
}

struct DefaultPathCase {
  const char* name;
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
  std::string expected;
};

void PrintTo(const DefaultPathCase& c, std::ostream* os) {
  *os << c.name;
}

class DefaultBookPathTest : public ::testing::TestWithParam<DefaultPathCase> {
 protected:
  void SetUp() override {
    for (const char* v : {"XDG_DATA_HOME", "HOME"}) {
      const char* now = std::getenv(v);
      saved_.emplace_back(v, now ? std::optional<std::string>(now) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) Set(name, value);
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_P(DefaultBookPathTest, FollowsTheDataFolderOfTheDesktop) {
  Set("XDG_DATA_HOME", GetParam().xdgDataHome);
  Set("HOME", GetParam().home);
  EXPECT_EQ(DefaultBookPath(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultBookPathTest,
    ::testing::Values(DefaultPathCase{"DataHomeSet", "/srv/data", "/home/t",
                                      "/srv/data/quorvel/results.sqlite"},
                      DefaultPathCase{"DataHomeUnset", std::nullopt, "/home/t",
                                      "/home/t/.local/share/quorvel/results.sqlite"},
                      // A relative XDG_DATA_HOME is invalid and must be ignored.
                      DefaultPathCase{"DataHomeRelative", "data", "/home/t",
                                      "/home/t/.local/share/quorvel/results.sqlite"},
                      DefaultPathCase{"DataHomeEmpty", "", "/home/t",
                                      "/home/t/.local/share/quorvel/results.sqlite"},
                      DefaultPathCase{"NothingToGoBy", std::nullopt, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookTest, FirstVersionBookIsUpgradedWithEveryRecordKept) {
  MakeFirstVersionBook(BookPath());
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  EXPECT_EQ(PragmaOf(BookPath(), "user_version"), kBookVersion);

  Exam exam;
  std::string error;
  ASSERT_EQ(FindExam(*book, "期中", exam, &error), Found::kYes) << error;
  EXPECT_EQ(exam.templateHash, "fnv1a64:00000000000000aa");
  ExamKey key;
  ASSERT_TRUE(LatestKey(*book, exam.id, key, &error)) << error;
  ASSERT_EQ(key.questions.size(), 2u);
  EXPECT_EQ(key.questions[1].keyMask, 6);
  EXPECT_EQ(key.questions[1].partialPoints, 1.0f);
  EXPECT_EQ(key.form, 0);  // a key from before forms is form A's, in its own order
  EXPECT_EQ(BaseQuestionOf(key, 1), 1);

  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWith, sheets, &error)) << error;
  ASSERT_EQ(sheets.size(), 2u);
  const SheetRecord& first = sheets[0];
  EXPECT_EQ(first.studentNumber, "1001");
  EXPECT_EQ(first.numberRead, "1001");  // a first-version sheet was never corrected
  EXPECT_EQ(first.studentName, "张三");
  EXPECT_EQ(first.score, 3.0f);
  EXPECT_EQ(first.review, Review::kAsRead);
  EXPECT_EQ(first.replaces, 0);
  EXPECT_EQ(first.form, kNoForm);  // read without a form mark
  const std::vector<unsigned char> signature = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  EXPECT_EQ(first.png, signature);
  ASSERT_EQ(first.answers.size(), 2u);
  EXPECT_EQ(first.answers[1], (AnswerRecord{2, 1.0f, true, 2}));
  EXPECT_TRUE(sheets[1].png.empty());
  EXPECT_EQ(sheets[1].answers[1].readMask, 8);

  std::vector<RosterEntry> roster;
  ASSERT_TRUE(ListRoster(*book, roster, &error)) << error;
  ASSERT_EQ(roster.size(), 1u);
  EXPECT_EQ(roster[0].className, "");

  // The upgraded book takes new records.
  SheetRecord more = testing::Graded(exam, key, "1002", {"A", "BC"});
  ASSERT_TRUE(AddSheet(*book, more, &error)) << error;
  EXPECT_TRUE(book->CheckIntegrity(&error)) << error;
}

// Files that are not whole books of this version. Opening them in either mode must fail with a
// message that names the file, and must leave every byte as it was.
struct ForeignCase {
  const char* name;
  void (*make)(const std::string& path);
  const char* expected;  // part of the message
  BookProblem problem;   // what the failure's values say, for the window to word
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
  *os << c.name;
}

void MakeNewerBook(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE exam (id INTEGER PRIMARY KEY); PRAGMA application_id = " +
          std::to_string(kBookApplicationId) +
          "; PRAGMA user_version = " + std::to_string(kBookVersion + 1));
}

void MakeOtherProgramsDatabase(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(
      "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); "
      "INSERT INTO notes VALUES (1, 'keep me')");
}

void MakeTextFile(const std::string& path) {
  WriteFile(path, "id,name\n1001,Zhang San\n" + std::string(4096, 'x'));
}

// A real book whose answer table's first page was overwritten by a stray write.
void MakeDamagedBook(const std::string& path) {
  {
    std::string error;
    std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
    ASSERT_TRUE(book) << error;
    Exam exam;
    ExamKey key;
    ASSERT_TRUE(OpenExam(*book, "Exam", "t.dat", "h", exam, &error)) << error;
    ASSERT_TRUE(RecordKey(*book, exam.id, testing::Key({"A", "B", "C"}), key, &error)) << error;
    for (int i = 0; i < 50; ++i) {
      SheetRecord r = testing::Graded(exam, key, std::to_string(1000 + i), {"A", "B", "D"});
      ASSERT_TRUE(AddSheet(*book, r, &error)) << error;
    }
  }
  int page = 0;
  int pageSize = 0;
  {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    page = db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = 'sheet_answer'").getInt();
    pageSize = db.execAndGet("PRAGMA page_size").getInt();
  }
  std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), static_cast<size_t>(page * pageSize));
  for (int i = 0; i < 64; ++i) bytes[(page - 1) * pageSize + i] = static_cast<char>(0xA5);
  WriteFile(path, bytes);
}

class ForeignFileTest : public BookTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFileTest, IsReportedAndLeftUntouched) {
  GetParam().make(BookPath());
  const std::string before = ReadFile(BookPath());
  for (const BookMode mode : {BookMode::kWrite, BookMode::kRead}) {
    std::string error;
    BookFailure failure;
    EXPECT_FALSE(Book::Open(BookPath(), mode, &error, &failure));
    EXPECT_NE(error.find(BookPath()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
    EXPECT_EQ(failure.problem, GetParam().problem) << error;
    EXPECT_EQ(failure.path, BookPath());
    EXPECT_EQ(FailureBehind(failure, error), &failure) << "the values give the message";
    EXPECT_EQ(ReadFile(BookPath()), before) << "the file was changed";
    EXPECT_FALSE(fs::exists(BookPath() + "-wal") && fs::file_size(BookPath() + "-wal") > 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFileTest,
    ::testing::Values(ForeignCase{"NewerVersion", MakeNewerBook, "written by a newer Quorvel",
                                  BookProblem::kNewerBook},
                      ForeignCase{"OtherProgram", MakeOtherProgramsDatabase, "another program",
                                  BookProblem::kNotABook},
                      ForeignCase{"NotADatabase", MakeTextFile, "is not a results book",
                                  BookProblem::kNotABook},
                      ForeignCase{"DamagedPage", MakeDamagedBook, "left exactly as it is",
                                  BookProblem::kDamaged}),
    [](const auto& info) { return std::string(info.param.name); });

// The book keeps the values of its last failure; a call refused for what it was asked (not by the
// book) leaves them, and FailureBehind then tells the caller that its message came from elsewhere.
TEST_F(BookTest, LastFailureIsTheOneBehindTheMessage) {
  std::unique_ptr<Book> book = OpenBook();
  Exam exam;
  ExamKey key;
  MakeExam(*book, testing::Key({"A", "B"}), exam, key);
  std::string missing;
  SheetRecord sheet;
  ASSERT_FALSE(ReadSheet(*book, 999, sheet, &missing));
  const BookFailure* behind = FailureBehind(*book, missing);
  ASSERT_NE(behind, nullptr) << missing;
  EXPECT_EQ(behind->problem, BookProblem::kNoSuchSheet);
  EXPECT_EQ(behind->sheet, 999);
  EXPECT_EQ(behind->work.task, BookTask::kReadingSheet);
  EXPECT_EQ(missing, BookPath() + ": no sheet 999");

  std::string refused;
  ExamKey tooMany;
  ASSERT_FALSE(
      RecordFormKey(*book, exam.id, kMaxKeyForms, testing::Key({"A", "B"}), tooMany, &refused));
  EXPECT_EQ(FailureBehind(*book, refused), nullptr) << refused;
  EXPECT_EQ(book->failure().problem, BookProblem::kNoSuchSheet);
}

// A book of a newer version is not called damaged: the message says what it is and which
// versions this program reads.
TEST_F(BookTest, NewerBookSaysItIsNewerAndWhichVersionsThisOneReads) {
  MakeNewerBook(BookPath());
  for (const BookMode mode : {BookMode::kWrite, BookMode::kRead}) {
    std::string error;
    EXPECT_FALSE(Book::Open(BookPath(), mode, &error));
    EXPECT_NE(error.find("written by a newer Quorvel (book version " +
                         std::to_string(kBookVersion + 1) + ")"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("reads books up to version " + std::to_string(kBookVersion)),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
  }
}

TEST_F(BookTest, WholeCheckFindsAnIndexThatNoLongerMatchesItsTable) {
  {
    std::unique_ptr<Book> book = OpenBook();
    ASSERT_TRUE(book);
    Exam exam;
    ExamKey key;
    MakeExam(*book, testing::Key({"A"}), exam, key);
    for (int i = 0; i < 20; ++i) Add(*book, testing::Graded(exam, key, std::to_string(i), {"A"}));
    std::string error;
    EXPECT_TRUE(book->CheckIntegrity(&error)) << error;
  }
  // Declare the index on other columns than its entries hold: the quick check at opening does
  // not compare index entries with rows, the whole check must.
  {
    SQLite::Database db(BookPath(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA writable_schema = ON");
    db.exec(
        "UPDATE sqlite_schema SET sql = 'CREATE INDEX sheet_by_exam ON sheet (exam_id, source)'"
        " WHERE name = 'sheet_by_exam'");
  }
  const std::string before = ReadFile(BookPath());
  std::unique_ptr<Book> book = OpenBook(BookMode::kRead);
  ASSERT_TRUE(book);
  std::string error;
  EXPECT_FALSE(book->CheckIntegrity(&error));
  EXPECT_NE(error.find("sheet_by_exam"), std::string::npos) << error;
  EXPECT_NE(error.find("left exactly as it is"), std::string::npos) << error;
  book.reset();
  EXPECT_EQ(ReadFile(BookPath()), before);
}

}  // namespace
}  // namespace quorvel::results
