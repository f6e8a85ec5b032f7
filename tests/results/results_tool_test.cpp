// Runs the quorvel-results program as a teacher would, on a book the library wrote, and checks
// what it prints, writes and returns.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <map>

#include <SQLiteCpp/SQLiteCpp.h>

#include "results/csv_export.h"
#include "results/roster.h"
#include "results/score_table.h"
#if defined(QUORVEL_RESULTS_REPORT)
#include "tests/results/pdf_text.h"
#endif
#include "tests/results/test_book.h"
#include "tests/results/workbook_cells.h"
#include "tests/results/zip_listing.h"

namespace quorvel::results {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code;
  std::string out;  // stdout and stderr together
};

// Runs the program with these arguments; `redirect` says where its output goes (by default both
// streams to the test), `prefix` runs first in the same shell (e.g. "ulimit -f 0;").
ToolRun RunTool(const std::string& args, const std::string& redirect = "2>&1",
                const std::string& prefix = "") {
  const std::string cmd =
      prefix + " " + std::string(QUORVEL_RESULTS_TOOL) + " " + args + " " + redirect;
  FILE* p = popen(cmd.c_str(), "r");
  ToolRun r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ResultsTool : public testing::BookTest {
 protected:
  // The exam "Quiz" (key A, B) with 1001 graded twice, 1002 once.
  void SetUp() override {
    BookTest::SetUp();
    std::unique_ptr<Book> book = OpenBook();
    ASSERT_TRUE(book);
    ExamKey key;
    std::string error;
    ASSERT_TRUE(OpenExam(*book, "Quiz", "quiz.jpg.dat", "fnv1a64:5", exam_, &error)) << error;
    ASSERT_TRUE(RecordKey(*book, exam_.id, testing::Key({"A", "B"}), key, &error)) << error;
    Add(*book, testing::Graded(exam_, key, "1001", {"B", "B"}));
    Add(*book, testing::Graded(exam_, key, "1001", {"A", "B"}));
    Add(*book, testing::Graded(exam_, key, "1002", {"A", "C"}));
    book_ = "--book " + BookPath();
  }
  std::string Path(const std::string& name) const { return (Dir() / name).string(); }

  // Form B of Quiz (A's two questions swapped, options of 2 too) and 1003's sheet of it.
  void AddFormB() {
    std::unique_ptr<Book> book = OpenBook();
    std::vector<KeyQuestion> swapped = testing::Key({"B", "B"});
    swapped[0].baseQuestion = 1;
    swapped[1].baseQuestion = 0;
    swapped[1].optionOrder = "BA";
    ExamKey b;
    std::string error;
    ASSERT_TRUE(RecordFormKey(*book, exam_.id, 1, swapped, b, &error)) << error;
    SheetRecord r = testing::Graded(exam_, b, "1003", {"B", "B"});
    r.form = 1;
    Add(*book, r);
  }

  Exam exam_;
  std::string book_;
};

TEST_F(ResultsTool, HelpAndBadCommandLines) {
  const ToolRun help = RunTool("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(Has(help.out, "usage: quorvel-results")) << help.out;
  struct Case {
    const char* args;
    const char* says;
  };
  for (const Case& c : {Case{"", "no command given"}, Case{"frobnicate", "unknown command"},
                        Case{"show", "'show' needs the exam"},
                        Case{"export Quiz", "needs --csv FILE or --xlsx FILE"},
                        Case{"export Quiz --pdf x", "does not know '--pdf'"},
                        Case{"export Quiz --csv", "--csv needs a file"},
                        Case{"roster", "'roster' takes"}, Case{"exams --book", "--book needs"}}) {
    const ToolRun r = RunTool(book_ + " " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, c.says)) << c.args << "\n" << r.out;
  }
}

TEST_F(ResultsTool, ListsShowsAndAnalysesTheExam) {
  const ToolRun exams = RunTool("exams " + book_);  // --book after the command works too
  EXPECT_EQ(exams.code, 0) << exams.out;
  EXPECT_TRUE(Has(exams.out, "#1\tQuiz\t3\t2\t")) << exams.out;

  const ToolRun show = RunTool(book_ + " show Quiz");
  EXPECT_EQ(show.code, 0) << show.out;
  EXPECT_TRUE(Has(show.out, "  1\tA\t1.0 0.0 0.0\n")) << show.out;
  EXPECT_TRUE(Has(show.out, "\t1001\t\t1.0\t#1\tas read\tB B\tno, later #2\n")) << show.out;
  EXPECT_TRUE(Has(show.out, "\t1001\t\t2.0\t#1\tas read\tA B\tyes\n")) << show.out;

  const ToolRun byNumber = RunTool(book_ + " show '#1'");
  EXPECT_EQ(byNumber.code, 0) << byNumber.out;

  const ToolRun stats = RunTool(book_ + " stats Quiz");
  EXPECT_EQ(stats.code, 0) << stats.out;
  EXPECT_TRUE(Has(stats.out, "Sheets\t2\nMean\t1.50\n")) << stats.out;
  EXPECT_TRUE(Has(stats.out, "1\tA\t100%\t100%\t0%\t0%\t0%\t0%\t0.00\t-\tweak\n")) << stats.out;

  const ToolRun unknown = RunTool(book_ + " stats Final");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(Has(unknown.out, "no exam 'Final' (its exams: #1 'Quiz')")) << unknown.out;
}

// A second form whose questions are Quiz's in the other order: its key shown, its sheets analysed
// alone on request, and the export naming each student's form.
TEST_F(ResultsTool, FormsAreShownAnalysedAloneAndExported) {
  ASSERT_NO_FATAL_FAILURE(AddFormB());
  const ToolRun show = RunTool(book_ + " show Quiz");
  EXPECT_TRUE(Has(show.out, "answer key #2 of form B")) << show.out;
  EXPECT_TRUE(Has(show.out, "  1\tB\t1.0 0.0 0.0\t2\t-\n  2\tB\t1.0 0.0 0.0\t1\tBA\n")) << show.out;
  const ToolRun onlyB = RunTool(book_ + " stats Quiz --form b");
  EXPECT_EQ(onlyB.code, 0) << onlyB.out;
  EXPECT_TRUE(Has(onlyB.out, "the sheets of form B on the questions of form A\nSheets\t1\n"))
      << onlyB.out;
  const ToolRun all = RunTool(book_ + " stats Quiz");
  EXPECT_TRUE(Has(all.out, "Sheets\t3\n")) << all.out;
  // Quiz's question 2 (key B) was right on 1001's and 1003's sheets, not on 1002's.
  EXPECT_TRUE(Has(all.out, "\n2\tB\t67%")) << all.out;
  const ToolRun badForm = RunTool(book_ + " stats Quiz --form 2");
  EXPECT_EQ(badForm.code, 2);
  EXPECT_TRUE(Has(badForm.out, "--form takes a form letter")) << badForm.out;
  const ToolRun exported = RunTool(book_ + " export Quiz --csv " + Path("q.csv"));
  EXPECT_EQ(exported.code, 0) << exported.out;
  const std::string csv = testing::ReadFile(Path("q.csv"));
  EXPECT_TRUE(Has(csv, "number,name,form,score,q1,q1_points,q2,q2_points\r\n")) << csv;
  EXPECT_TRUE(Has(csv, "\r\n1003,,B,2.0,A,1.0,B,1.0\r\n")) << csv;
  EXPECT_TRUE(Has(csv, "\r\n1001,,,2.0,A,1.0,B,1.0\r\n")) << csv;  // read without a form mark
}

TEST_F(ResultsTool, ExportsWriteWhatTheLibraryWrites) {
  const ToolRun r =
      RunTool(book_ + " export Quiz --csv " + Path("q.csv") + " --xlsx " + Path("q.xlsx"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "2 row(s) exported")) << r.out;
  std::unique_ptr<Book> book = OpenBook(BookMode::kRead);
  ScoreTable table;
  std::string error;
  ASSERT_TRUE(LoadScoreTable(*book, exam_, table, &error)) << error;
  EXPECT_EQ(testing::ReadFile(Path("q.csv")), ScoresCsv(table));
  std::map<std::string, std::string> zip;
  EXPECT_TRUE(testing::ReadZip(testing::ReadFile(Path("q.xlsx")), zip));
  EXPECT_TRUE(zip.count("xl/worksheets/sheet3.xml"));

  const ToolRun bad = RunTool(book_ + " export Quiz --csv " + Path("no/such/folder.csv"));
  EXPECT_EQ(bad.code, 1) << bad.out;
  EXPECT_TRUE(Has(bad.out, "folder.csv: cannot write the file")) << bad.out;
}

#if defined(QUORVEL_RESULTS_REPORT)
// export --xlsx --lang writes the workbook the window of that language writes: its sheets' names
// and headings (a form's too) read back from the file; the CSV file beside it keeps its column
// names.
TEST_F(ResultsTool, WorkbookIsInTheChosenLanguage) {
  struct Case {
    const char* lang;
    std::vector<std::string> sheets;    // in their order
    std::vector<std::string> headings;  // of the scores sheet's first row
    std::string full;                   // the key sheet's heading of full points
  };
  const Case cases[] = {
      {"zh", {"成绩", "题目分析", "答案"}, {"学号", "姓名", "卷型", "分数", "q1"}, "全对"},
      {"en", {"Scores", "Item analysis", "Key"}, {"Number", "Name", "Form", "Score", "q1"}, "Full"},
  };
  ASSERT_NO_FATAL_FAILURE(AddFormB());  // the form column too
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    const std::string file = Path(std::string("scores-") + c.lang + ".xlsx");
    const ToolRun r = RunTool(book_ + " export Quiz --lang " + c.lang + " --xlsx " + file +
                              " --csv " + Path("scores.csv"));
    ASSERT_EQ(r.code, 0) << r.out;
    std::map<std::string, std::string> zip;
    ASSERT_TRUE(testing::ReadZip(testing::ReadFile(file), zip));
    const std::string& workbook = zip["xl/workbook.xml"];
    size_t at = 0;
    for (const std::string& sheet : c.sheets) {
      const size_t found = workbook.find("name=\"" + sheet + "\"", at);
      ASSERT_NE(found, std::string::npos) << sheet << "\n" << workbook;
      at = found;
    }
    const std::map<std::string, std::string> scores =
        testing::WorksheetCells(zip, "xl/worksheets/sheet1.xml");
    for (size_t i = 0; i < c.headings.size(); ++i) {
      const std::string cell = std::string(1, static_cast<char>('A' + i)) + "1";
      EXPECT_EQ(scores.count(cell) ? scores.at(cell) : "", c.headings[i]) << cell;
    }
    EXPECT_FALSE(testing::CellWith(testing::WorksheetCells(zip, "xl/worksheets/sheet3.xml"), c.full)
                     .empty());
    EXPECT_TRUE(Has(testing::ReadFile(Path("scores.csv")), "number,name,form,score,q1"));
  }
  const ToolRun french = RunTool(book_ + " export Quiz --lang fr --xlsx " + Path("fr.xlsx"));
  EXPECT_EQ(french.code, 2) << french.out;
  EXPECT_FALSE(fs::exists(Path("fr.xlsx")));
}

TEST_F(ResultsTool, ReportAsPdfAndAsPicture) {
  const ToolRun pdf = RunTool(book_ + " report Quiz " + Path("quiz.pdf"));
  EXPECT_EQ(pdf.code, 0) << pdf.out;
  EXPECT_EQ(testing::ReadFile(Path("quiz.pdf")).rfind("%PDF-", 0), 0u);
  const ToolRun png = RunTool(book_ + " report Quiz " + Path("quiz.png"));
  EXPECT_EQ(png.code, 0) << png.out;
  EXPECT_EQ(testing::ReadFile(Path("quiz.png")).substr(1, 3), "PNG");
  const ToolRun bad = RunTool(book_ + " report Quiz " + Path("no/folder/quiz.pdf"));
  EXPECT_EQ(bad.code, 1) << bad.out;
  EXPECT_TRUE(Has(bad.out, "quiz.pdf: cannot write the report there")) << bad.out;
}

TEST_F(ResultsTool, SlipsAndKeyAsPdf) {
  const ToolRun slips = RunTool(book_ + " slips Quiz " + Path("slips.pdf"));
  EXPECT_EQ(slips.code, 0) << slips.out;
  EXPECT_TRUE(Has(slips.out, "2 slip(s) written")) << slips.out;
  EXPECT_EQ(testing::ReadFile(Path("slips.pdf")).rfind("%PDF-", 0), 0u);
  const ToolRun key = RunTool(book_ + " key '#1' " + Path("key.pdf"));
  EXPECT_EQ(key.code, 0) << key.out;
  EXPECT_EQ(testing::ReadFile(Path("key.pdf")).rfind("%PDF-", 0), 0u);
  for (const char* args : {"slips Quiz", "key Quiz"}) {
    const ToolRun usage = RunTool(book_ + " " + args);
    EXPECT_EQ(usage.code, 2) << args << "\n" << usage.out;
    EXPECT_TRUE(Has(usage.out, "needs the exam and the PDF file")) << usage.out;
  }
  const ToolRun bad = RunTool(book_ + " slips Quiz " + Path("no/folder/slips.pdf"));
  EXPECT_EQ(bad.code, 1) << bad.out;
  EXPECT_TRUE(Has(bad.out, "slips.pdf: cannot write the slips there")) << bad.out;
}

// The pages speak the language asked for with --lang, else the desktop's.
TEST_F(ResultsTool, PagesInTheLanguageAskedForOrTheDesktops) {
  struct Case {
    const char* desktop;  // the environment the program starts in
    const char* lang;
    const char* slip;
    const char* key;
  };
  for (const Case& c : {Case{"LANGUAGE=en_US", "--lang zh", "成绩条", "答案：Quiz"},
                        Case{"LANGUAGE=zh_CN", "--lang=en", "Result slip", "Answer key: Quiz"},
                        Case{"LANGUAGE=zh_CN", "", "成绩条", "答案：Quiz"},
                        Case{"LANGUAGE=en_US", "", "Result slip", "Answer key: Quiz"}}) {
    SCOPED_TRACE(std::string(c.desktop) + " " + c.lang);
    const ToolRun slips =
        RunTool(book_ + " " + c.lang + " slips Quiz " + Path("slips.pdf"), "2>&1", c.desktop);
    ASSERT_EQ(slips.code, 0) << slips.out;
    const std::vector<std::string> pages = testing::PdfPages(Path("slips.pdf"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(Has(pages[0], c.slip)) << pages[0];
    const ToolRun key =
        RunTool(book_ + " key Quiz " + Path("key.pdf") + " " + c.lang, "2>&1", c.desktop);
    ASSERT_EQ(key.code, 0) << key.out;
    const std::vector<std::string> keyPages = testing::PdfPages(Path("key.pdf"));
    ASSERT_EQ(keyPages.size(), 1u);
    EXPECT_TRUE(Has(keyPages[0], c.key)) << keyPages[0];
  }
  for (const char* bad : {"--lang fr", "--lang", "--lang="}) {
    const ToolRun r = RunTool(book_ + " key Quiz " + Path("key.pdf") + " " + bad);
    EXPECT_EQ(r.code, 2) << bad << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, "--lang")) << r.out;
  }
}
#else
TEST_F(ResultsTool, ReportNeedsTheQtBuild) {
  const ToolRun pdf = RunTool(book_ + " report Quiz " + Path("quiz.pdf"));
  EXPECT_EQ(pdf.code, 1) << pdf.out;
  EXPECT_TRUE(Has(pdf.out, "this build has no Qt")) << pdf.out;
}
#endif

TEST_F(ResultsTool, RosterImportReportsCountsOrEveryBadLine) {
  testing::WriteFile(Path("class.csv"),
                     "\xEF\xBB\xBFid,name,class\n1001,张三,一班\n1003,王五,一班\n");
  const ToolRun good = RunTool(book_ + " roster import " + Path("class.csv"));
  EXPECT_EQ(good.code, 0) << good.out;
  EXPECT_TRUE(Has(good.out, "2 student(s) added, 0 changed, 0 unchanged")) << good.out;
  const ToolRun list = RunTool(book_ + " roster list");
  EXPECT_TRUE(Has(list.out, "1001\t张三\t一班\n")) << list.out;
  const ToolRun show = RunTool(book_ + " show Quiz");
  EXPECT_TRUE(Has(show.out, "\t1001\t\t2.0\t")) << "a sheet's stored name stays as it was";

  testing::WriteFile(Path("bad.csv"), "id,name\n1,A\n,B\n3\n");
  const ToolRun bad = RunTool(book_ + " roster import " + Path("bad.csv"));
  EXPECT_EQ(bad.code, 2) << bad.out;
  EXPECT_TRUE(Has(bad.out, Path("bad.csv") + ":3: the student number (id) is empty\n")) << bad.out;
  EXPECT_TRUE(Has(bad.out, Path("bad.csv") + ":4: the name of student 3 is empty\n")) << bad.out;
  EXPECT_TRUE(Has(bad.out, "nothing was imported")) << bad.out;
}

TEST_F(ResultsTool, MissingAndDamagedBooks) {
  const ToolRun missing = RunTool("--book " + Path("none.sqlite") + " exams");
  EXPECT_EQ(missing.code, 2) << missing.out;
  EXPECT_TRUE(Has(missing.out, "there is no results book here")) << missing.out;
  EXPECT_FALSE(fs::exists(Path("none.sqlite")));

  const ToolRun good = RunTool(book_ + " check");
  EXPECT_EQ(good.code, 0) << good.out;
  EXPECT_TRUE(Has(good.out, "the book is whole")) << good.out;

  testing::WriteFile(Path("notes.sqlite"), "these are not results");
  const ToolRun foreign = RunTool("--book " + Path("notes.sqlite") + " exams");
  EXPECT_EQ(foreign.code, 1) << foreign.out;
  EXPECT_TRUE(Has(foreign.out, "left exactly as it is")) << foreign.out;
  EXPECT_EQ(testing::ReadFile(Path("notes.sqlite")), "these are not results");
}

// Output that cannot be written (a full disk; /dev/full) is an error, not a silent success.
TEST_F(ResultsTool, OutputThatCannotBeWrittenFails) {
  for (const char* args : {"exams", "show Quiz", "stats Quiz", "roster list", "check"}) {
    SCOPED_TRACE(args);
    const ToolRun ok = RunTool(book_ + " " + args, ">/dev/null 2>&1");
    EXPECT_EQ(ok.code, 0);
    const ToolRun full = RunTool(book_ + " " + args, "2>&1 >/dev/full");
    EXPECT_EQ(full.code, 1) << full.out;
    EXPECT_TRUE(Has(full.out, "quorvel-results: cannot write the output (No space left on device)"))
        << full.out;
  }
  const ToolRun help = RunTool("--help", "2>&1 >/dev/full");
  EXPECT_EQ(help.code, 1) << help.out;
}

// A mistyped folder in --book makes nothing; a book made in a folder that exists is announced.
TEST_F(ResultsTool, NewBookOnlyInAFolderThatExistsAndSaidSo) {
  testing::WriteFile(Path("c.csv"), "id,name\n1,A\n");
  const ToolRun mistyped =
      RunTool("--book " + Path("mistyped/b.sqlite") + " roster import " + Path("c.csv"));
  EXPECT_EQ(mistyped.code, 2) << mistyped.out;
  EXPECT_TRUE(Has(mistyped.out, "there is no folder " + Path("mistyped"))) << mistyped.out;
  EXPECT_FALSE(fs::exists(Path("mistyped")));
  const ToolRun made = RunTool("--book " + Path("b.sqlite") + " roster import " + Path("c.csv"));
  EXPECT_EQ(made.code, 0) << made.out;
  EXPECT_TRUE(Has(made.out, "note: " + Path("b.sqlite") + ": a new results book was made here"))
      << made.out;
  const ToolRun again = RunTool("--book " + Path("b.sqlite") + " roster import " + Path("c.csv"));
  EXPECT_FALSE(Has(again.out, "new results book")) << again.out;
}

// While a program has the book open, its latest records are in the log beside it: a copy of the
// book's file alone misses them, the backup holds them, in one file.
TEST_F(ResultsTool, BackupCopiesTheWholeBookWhileItIsInUse) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  ExamKey key;
  std::string error;
  ASSERT_TRUE(LatestKey(*book, exam_.id, key, &error)) << error;
  Add(*book, testing::Graded(exam_, key, "1003", {"A", "B"}));
  Add(*book, testing::Graded(exam_, key, "1004", {"A", "B"}));
  ASSERT_GT(fs::file_size(BookPath() + "-wal"), 0u);
  fs::copy_file(BookPath(), Path("plain.sqlite"));

  const ToolRun backup = RunTool(book_ + " backup " + Path("copy.sqlite"));
  EXPECT_EQ(backup.code, 0) << backup.out;
  EXPECT_TRUE(Has(backup.out, "copied whole to " + Path("copy.sqlite"))) << backup.out;
  book.reset();
  for (const char* suffix : {"-wal", "-shm"}) {
    EXPECT_FALSE(fs::exists(Path("copy.sqlite") + suffix)) << suffix;
  }
  const ToolRun copy = RunTool("--book " + Path("copy.sqlite") + " exams");
  EXPECT_TRUE(Has(copy.out, "#1\tQuiz\t5\t4\t")) << copy.out;
  const ToolRun plain = RunTool("--book " + Path("plain.sqlite") + " exams");
  EXPECT_TRUE(Has(plain.out, "#1\tQuiz\t3\t2\t")) << "the plain copy misses the log's records\n"
                                                  << plain.out;

  // Never over the book itself, a folder or a device; nothing is left behind.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  for (const std::string& target : {BookPath(), Dir().string(), Path("pipe")}) {
    const ToolRun refused = RunTool(book_ + " backup " + target);
    EXPECT_EQ(refused.code, 1) << refused.out;
    EXPECT_TRUE(Has(refused.out, target + ": this is")) << refused.out;
  }
  for (const auto& entry : fs::directory_iterator(Dir())) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
  const ToolRun still = RunTool(book_ + " exams");
  EXPECT_TRUE(Has(still.out, "#1\tQuiz\t5\t4\t")) << still.out;
}

// On a full disk (here: no file may grow, and a write past the limit fails as on a full disk
// instead of raising SIGXFSZ) the book is still read:
// listing, showing, checking and exporting to another disk (here: the standard output) work.
TEST_F(ResultsTool, FullDiskStillLetsTheBookBeLookedInto) {
  fs::remove(BookPath() + "-shm");
  const std::string full = "trap '' XFSZ; ulimit -f 0;";
  const ToolRun exams = RunTool(book_ + " exams", "2>&1", full);
  EXPECT_EQ(exams.code, 0) << exams.out;
  EXPECT_TRUE(Has(exams.out, "#1\tQuiz\t3\t2\t")) << exams.out;
  EXPECT_TRUE(Has(exams.out, "note: " + BookPath() + ": read on its own")) << exams.out;
  const ToolRun show = RunTool(book_ + " show Quiz", "2>&1", full);
  EXPECT_TRUE(Has(show.out, "\t1001\t\t2.0\t#1\tas read\tA B\tyes\n")) << show.out;
  const ToolRun check = RunTool(book_ + " check", "2>&1", full);
  EXPECT_TRUE(Has(check.out, "the book is whole")) << check.out;
  const ToolRun grade = RunTool(book_ + " regrade Quiz", "2>&1", full);
  EXPECT_EQ(grade.code, 1) << grade.out;
  EXPECT_TRUE(Has(grade.out, "no room left on the disk")) << grade.out;
}

TEST_F(ResultsTool, DefaultBookIsInTheDataFolder) {
  testing::WriteFile(Path("c.csv"), "id,name\n1,A\n");
  const std::string cmd = "HOME=" + Path("home") + " XDG_DATA_HOME=" + Path("data") + " " +
                          QUORVEL_RESULTS_TOOL + " roster import " + Path("c.csv") + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists(Dir() / "data" / "quorvel" / "results.sqlite"));
  EXPECT_FALSE(fs::exists(Dir() / "home"));
}

TEST_F(ResultsTool, RegradeAppliesTheLatestKey) {
  {
    std::unique_ptr<Book> book = OpenBook();
    ExamKey key;
    std::string error;
    ASSERT_TRUE(RecordKey(*book, exam_.id, testing::Key({"A", "C"}), key, &error)) << error;
  }
  const ToolRun stats = RunTool(book_ + " stats Quiz");
  EXPECT_TRUE(Has(stats.out, "2 counted sheet(s) were graded with an earlier answer key"))
      << stats.out;
  const ToolRun r = RunTool(book_ + " regrade Quiz");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "2 sheet(s) re-graded")) << r.out;
  const ToolRun show = RunTool(book_ + " show Quiz");
  EXPECT_TRUE(Has(show.out, "\t1002\t\t2.0\t#2\tas read\tA C\tyes\n")) << show.out;
  EXPECT_TRUE(Has(show.out, "\t1002\t\t1.0\t#1\tas read\tA C\tno, replaced by #")) << show.out;
}

}  // namespace
}  // namespace quorvel::results
