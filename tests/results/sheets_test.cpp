// Exams, answer keys as they were when graded, graded sheets, and which record counts.
#include <gtest/gtest.h>

#include <functional>

#include <SQLiteCpp/SQLiteCpp.h>

#include "results/exams.h"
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

TEST_F(BookTest, ExamOfTheSameNameWithAnotherTemplateIsRefused) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam first;
  Exam again;
  std::string error;
  ASSERT_TRUE(OpenExam(*book, "Quiz 1", "a.jpg.dat", "fnv1a64:1", first, &error)) << error;
  ASSERT_TRUE(OpenExam(*book, "Quiz 1", "a.jpg.dat", "fnv1a64:1", again, &error)) << error;
  EXPECT_EQ(again.id, first.id);
  EXPECT_FALSE(OpenExam(*book, "Quiz 1", "b.jpg.dat", "fnv1a64:2", again, &error));
  EXPECT_NE(error.find("another content"), std::string::npos) << error;
  std::vector<ExamSummary> exams;
  ASSERT_TRUE(ListExams(*book, exams, &error)) << error;
  EXPECT_EQ(exams.size(), 1u);
}

TEST_F(BookTest, RenamedExamKeepsItsRecordsAndNeverTakesANameInUse) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam exam;
  ExamKey key;
  MakeExam(*book, Key({"A", "B"}), exam, key);
  const SheetRecord sheet = Add(*book, Graded(exam, key, "1001", {"A", "B"}));
  Exam other;
  std::string error;
  ASSERT_TRUE(OpenExam(*book, "Quiz 2", "b.jpg.dat", "fnv1a64:2", other, &error)) << error;

  ASSERT_EQ(RenameExam(*book, exam.id, "期中测验", &error), Renamed::kYes) << error;
  // Another program sees the new name; the records and the key stay with the exam.
  std::unique_ptr<Book> again = Book::Open(BookPath(), BookMode::kRead, &error);
  ASSERT_TRUE(again) << error;
  Exam found;
  ASSERT_EQ(FindExam(*again, "期中测验", found, &error), Found::kYes) << error;
  EXPECT_EQ(found.id, exam.id);
  EXPECT_EQ(found.templateHash, exam.templateHash);
  EXPECT_EQ(FindExam(*again, exam.name, found, &error), Found::kNo);
  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(*again, exam.id, Pictures::kWithout, sheets, &error)) << error;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].id, sheet.id);
  ExamKey latest;
  ASSERT_TRUE(LatestKey(*again, exam.id, latest, &error)) << error;
  EXPECT_EQ(latest.id, key.id);
  // Its own name again is no change.
  EXPECT_EQ(RenameExam(*book, exam.id, "期中测验", &error), Renamed::kYes) << error;

  struct Refused {
    int64_t id;
    std::string name;
    Renamed result;
    const char* says;
  };
  for (const Refused& r : {Refused{exam.id, "Quiz 2", Renamed::kNameInUse, "another exam"},
                           Refused{exam.id, "", Renamed::kFailed, "needs a name"},
                           Refused{other.id + 100, "Quiz 9", Renamed::kNoExam, "no exam"}}) {
    error.clear();
    EXPECT_EQ(RenameExam(*book, r.id, r.name, &error), r.result) << r.name;
    EXPECT_NE(error.find(r.says), std::string::npos) << error;
  }
  std::vector<ExamSummary> exams;
  ASSERT_TRUE(ListExams(*book, exams, &error)) << error;
  ASSERT_EQ(exams.size(), 2u);
  EXPECT_EQ(exams[0].exam.name, "期中测验");
  EXPECT_EQ(exams[1].exam.name, "Quiz 2");
}

TEST_F(BookTest, TemplateFingerprintFollowsTheContent) {
  const fs::path a = Dir() / "a.dat";
  const fs::path b = Dir() / "b.dat";
  testing::WriteFile(a, "xuanze line one");
  testing::WriteFile(b, "xuanze line onf");
  std::string ha;
  std::string hb;
  std::string ha2;
  std::string error;
  ASSERT_TRUE(TemplateFingerprint(a.string(), ha, &error)) << error;
  ASSERT_TRUE(TemplateFingerprint(b.string(), hb, &error)) << error;
  testing::WriteFile(Dir() / "c.dat", "xuanze line one");
  ASSERT_TRUE(TemplateFingerprint((Dir() / "c.dat").string(), ha2, &error)) << error;
  EXPECT_NE(ha, hb);
  EXPECT_EQ(ha, ha2);
  EXPECT_EQ(ha.rfind("fnv1a64:", 0), 0u);
  EXPECT_FALSE(TemplateFingerprint((Dir() / "missing.dat").string(), ha, &error));
  EXPECT_NE(error.find("missing.dat"), std::string::npos);
}

// A sheet keeps the key it was graded with: changing the key later makes a new key and leaves
// the sheet's points alone; only re-grading, asked for, applies the new key, as a new record.
TEST_F(BookTest, LaterKeyChangeLeavesGradedSheetsAloneUntilRegraded) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam exam;
  ExamKey oldKey;
  MakeExam(*book, Key({"A", "B"}), exam, oldKey);
  const SheetRecord graded = Add(*book, Graded(exam, oldKey, "1001", {"A", "C"}));
  EXPECT_EQ(graded.score, 1.0f);

  std::string error;
  ExamKey same;
  ASSERT_TRUE(RecordKey(*book, exam.id, Key({"A", "B"}), same, &error)) << error;
  EXPECT_EQ(same.id, oldKey.id) << "an unchanged key must not make a new one";
  ExamKey newKey;
  ASSERT_TRUE(RecordKey(*book, exam.id, Key({"A", "C"}), newKey, &error)) << error;
  EXPECT_NE(newKey.id, oldKey.id);

  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error)) << error;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].keyId, oldKey.id);
  EXPECT_EQ(sheets[0].score, 1.0f);
  ExamKey stored;
  ASSERT_TRUE(ReadKey(*book, sheets[0].keyId, stored, &error)) << error;
  EXPECT_EQ(stored.questions[1].keyMask, testing::Mask("B"));

  ScoreTable table;
  ASSERT_TRUE(LoadScoreTable(*book, exam, table, &error)) << error;
  EXPECT_EQ(table.olderKeyRows, 1);
  EXPECT_EQ(table.rows[0].right, (std::vector<uint8_t>{1, 0})) << "right by the sheet's own key";

  int regraded = 0;
  ASSERT_TRUE(RegradeExam(*book, exam.id, regraded, &error)) << error;
  EXPECT_EQ(regraded, 1);
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error)) << error;
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].score, 1.0f) << "the earlier record stays as it was";
  EXPECT_EQ(sheets[1].replaces, sheets[0].id);
  EXPECT_EQ(sheets[1].keyId, newKey.id);
  EXPECT_EQ(sheets[1].score, 2.0f);
  EXPECT_EQ(CountedSheets(sheets), (std::vector<size_t>{1}));
  ASSERT_TRUE(RegradeExam(*book, exam.id, regraded, &error)) << error;
  EXPECT_EQ(regraded, 0) << "nothing left to re-grade";
}

// What the recorder hands over: the marks as read and the points they earn on the exam's key.
TEST_F(BookTest, AddedSheetKeepsTheMarksAndPointsAsGraded) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam exam;
  ExamKey key;
  MakeExam(*book, Key({"A", "BD"}, 2.0f, 0.5f), exam, key);
  SheetRecord r;
  r.examId = exam.id;
  r.keyId = key.id;
  r.source = "photo.jpg";
  r.score = 2.5f;
  for (const char* marked : {"A", "B"}) {
    const int32_t mask = testing::Mask(marked);
    const float points = PointsFor(key.questions[r.answers.size()], mask);
    r.answers.push_back({mask, points, false, mask});
  }
  r.studentNumber = "2001";
  std::string error;
  ASSERT_TRUE(AddSheet(*book, r, &error)) << error;
  SheetRecord stored;
  ASSERT_TRUE(ReadSheet(*book, r.id, stored, &error)) << error;
  EXPECT_EQ(stored.source, "photo.jpg");
  EXPECT_EQ(stored.score, 2.5f);
  EXPECT_EQ(stored.keyId, key.id);
  EXPECT_EQ(stored.review, Review::kAsRead);
  EXPECT_EQ(stored.answers, (std::vector<AnswerRecord>{{1, 2.0f, false, 1}, {2, 0.5f, false, 2}}));
  EXPECT_FALSE(stored.gradedAt.empty());
}

struct CountCase {
  const char* name;
  // Records oldest first: number read and the id of the record replaced (0 for none).
  std::vector<std::pair<std::string, int64_t>> records;
  std::vector<size_t> counted;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.name;
}

class CountedSheetsTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountedSheetsTest, LatestRecordOfAStudentCounts) {
  std::vector<SheetRecord> sheets;
  for (size_t i = 0; i < GetParam().records.size(); ++i) {
    SheetRecord r;
    r.id = static_cast<int64_t>(i) + 1;
    r.studentNumber = GetParam().records[i].first;
    r.replaces = GetParam().records[i].second;
    sheets.push_back(r);
  }
  EXPECT_EQ(CountedSheets(sheets), GetParam().counted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountedSheetsTest,
    ::testing::Values(
        CountCase{"OneEach", {{"1", 0}, {"2", 0}}, {0, 1}},
        CountCase{"GradedAgainLatestCounts", {{"1", 0}, {"2", 0}, {"1", 0}}, {1, 2}},
        // Sheets without a readable number cannot be told apart: each one counts.
        CountCase{"NoNumberEachCounts", {{"", 0}, {"", 0}, {"1?3", 0}, {"1?3", 0}}, {0, 1, 2, 3}},
        // A correction replaces the unread record, which then no longer counts on its own.
        CountCase{"CorrectedNumberReplaces", {{"1?3", 0}, {"123", 1}}, {1}},
        // A later grading of the student wins over an earlier correction.
        CountCase{"ReplacedThenGradedAgain", {{"5", 0}, {"5", 1}, {"5", 0}}, {2}},
        CountCase{"ReplacementIsReplaced", {{"7", 0}, {"7", 1}, {"7", 2}, {"8", 0}}, {2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookTest, SheetTakesItsNameFromTheRosterAndTheExportTheLatestName) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  RosterImport import;
  std::string error;
  ASSERT_TRUE(ImportRoster(*book, {{"1001", "张三", "一班", 2}}, import, &error)) << error;
  Exam exam;
  ExamKey key;
  MakeExam(*book, Key({"A"}), exam, key);
  const SheetRecord known = Add(*book, Graded(exam, key, "1001", {"A"}));
  EXPECT_EQ(known.studentName, "张三");
  const SheetRecord unknown = Add(*book, Graded(exam, key, "1002", {"A"}));
  EXPECT_EQ(unknown.studentName, "");
  // The roster comes later: the table shows the name now known, the record keeps what it had.
  ASSERT_TRUE(ImportRoster(*book, {{"1002", "李四", "二班", 3}}, import, &error)) << error;
  ScoreTable table;
  ASSERT_TRUE(LoadScoreTable(*book, exam, table, &error)) << error;
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[1].name, "李四");
  EXPECT_EQ(table.rows[1].className, "二班");
  SheetRecord stored;
  ASSERT_TRUE(ReadSheet(*book, unknown.id, stored, &error)) << error;
  EXPECT_EQ(stored.studentName, "");
}

TEST_F(BookTest, SheetWithTheWrongNumberOfAnswersIsNotSaved) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam exam;
  ExamKey key;
  MakeExam(*book, Key({"A", "B"}), exam, key);
  SheetRecord r = Graded(exam, key, "1", {"A", "B"});
  r.answers.pop_back();
  std::string error;
  EXPECT_FALSE(AddSheet(*book, r, &error));
  EXPECT_NE(error.find("1 answers for a key of 2"), std::string::npos) << error;
  r = Graded(exam, key, "1", {"A", "B"});
  r.keyId = key.id + 100;
  EXPECT_FALSE(AddSheet(*book, r, &error));
  EXPECT_NE(error.find("not one of its exam's"), std::string::npos) << error;
  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error)) << error;
  EXPECT_TRUE(sheets.empty());
}

TEST_F(BookTest, CorrectionIsANewRecordThatKeepsWhatWasReadAndSharesThePicture) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam exam;
  ExamKey key;
  MakeExam(*book, Key({"A", "BC"}, 2.0f, 1.0f), exam, key);
  SheetRecord read = Graded(exam, key, "10?3", {"A", "D"});
  read.answers[1].uncertain = true;
  read.png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  read = Add(*book, read);
  EXPECT_EQ(read.score, 2.0f);

  SheetRecord corrected;
  std::string error;
  ASSERT_TRUE(CorrectSheet(*book, read.id, {"1003", {testing::Mask("A"), testing::Mask("B")}},
                           corrected, &error))
      << error;
  EXPECT_EQ(corrected.review, Review::kCorrected);
  EXPECT_EQ(corrected.replaces, read.id);
  EXPECT_EQ(corrected.studentNumber, "1003");
  EXPECT_EQ(corrected.numberRead, "10?3");
  EXPECT_EQ(corrected.score, 3.0f);  // A full, B of BC partial
  EXPECT_EQ(corrected.answers[1],
            (AnswerRecord{testing::Mask("B"), 1.0f, true, testing::Mask("D")}));

  SheetRecord stored;
  ASSERT_TRUE(ReadSheet(*book, corrected.id, stored, &error)) << error;
  EXPECT_EQ(stored.png, read.png);
  EXPECT_EQ(stored.pictureId, read.pictureId);
  SheetRecord original;
  ASSERT_TRUE(ReadSheet(*book, read.id, original, &error)) << error;
  EXPECT_EQ(original.score, 2.0f) << "the record as read stays";

  SheetRecord confirmed;
  ASSERT_TRUE(CorrectSheet(*book, corrected.id, {"1003", {1, 2}}, confirmed, &error)) << error;
  EXPECT_EQ(confirmed.review, Review::kConfirmed);

  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error)) << error;
  EXPECT_EQ(CountedSheets(sheets), (std::vector<size_t>{2}));
}

TEST_F(BookTest, RemovingGoesFromTheLatestRecordBackAndTakesThePictureWithTheLast) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  Exam exam;
  ExamKey key;
  MakeExam(*book, Key({"A", "B"}), exam, key);
  SheetRecord read = Graded(exam, key, "1001", {"A", "C"});
  read.png = {0x89, 'P', 'N', 'G', 4, 5, 6};
  read = Add(*book, read);
  SheetRecord corrected;
  std::string error;
  ASSERT_TRUE(CorrectSheet(*book, read.id, {"1001", {testing::Mask("A"), testing::Mask("B")}},
                           corrected, &error))
      << error;
  const auto rowsIn = [&](const char* table) {
    SQLite::Database db(BookPath(), SQLite::OPEN_READONLY);
    return db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt();
  };

  // The record as read is replaced by the correction: it cannot go first.
  EXPECT_FALSE(RemoveSheet(*book, read.id, &error));
  EXPECT_NE(error.find("remove that one first"), std::string::npos) << error;
  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error)) << error;
  EXPECT_EQ(sheets.size(), 2u);

  // Without the correction, the record as read counts again and still shows its picture.
  ASSERT_TRUE(RemoveSheet(*book, corrected.id, &error)) << error;
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWith, sheets, &error)) << error;
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].id, read.id);
  EXPECT_EQ(CountedSheets(sheets), (std::vector<size_t>{0}));
  EXPECT_EQ(sheets[0].png, read.png);
  EXPECT_EQ(rowsIn("sheet_answer"), 2);

  ASSERT_TRUE(RemoveSheet(*book, read.id, &error)) << error;
  ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error)) << error;
  EXPECT_TRUE(sheets.empty());
  EXPECT_EQ(rowsIn("sheet_answer"), 0);
  EXPECT_EQ(rowsIn("picture"), 0);
  EXPECT_TRUE(book->CheckIntegrity(&error)) << error;

  EXPECT_FALSE(RemoveSheet(*book, read.id, &error));
  EXPECT_NE(error.find("no sheet"), std::string::npos) << error;
}

// A book with an exam of one question (key A) and a sheet marked A for each number.
class NumberedSheets : public BookTest {
 protected:
  void Fill(const std::vector<std::string>& numbers) {
    book_ = OpenBook();
    ASSERT_TRUE(book_);
    ExamKey key;
    MakeExam(*book_, Key({"A"}), exam_, key);
    for (const std::string& number : numbers) Add(*book_, Graded(exam_, key, number, {"A"}));
  }
  std::unique_ptr<Book> book_;
  Exam exam_;
};

TEST_F(NumberedSheets, ScoreTableListsNumbersInOrderAndSheetsWithoutOneLast) {
  ASSERT_NO_FATAL_FAILURE(Fill({"", "10", "9", "1?", "B2", "100", "A7"}));
  ScoreTable table;
  std::string error;
  ASSERT_TRUE(LoadScoreTable(*book_, exam_, table, &error)) << error;
  std::vector<std::string> order;
  for (const ScoreRow& row : table.rows) order.push_back(row.number);
  EXPECT_EQ(order, (std::vector<std::string>{"9", "10", "100", "A7", "B2", "", "1?"}));
}

struct PointsCase {
  double value;
  const char* text;
};

void PrintTo(const PointsCase& c, std::ostream* os) {
  *os << c.text;
}

class FormatGradebookPointsTest : public ::testing::TestWithParam<PointsCase> {};

TEST_P(FormatGradebookPointsTest, ShowsWhatTheTeacherEntered) {
  EXPECT_EQ(FormatGradebookPoints(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatGradebookPointsTest,
                         ::testing::Values(PointsCase{2.0, "2.0"}, PointsCase{1.5, "1.5"},
                                           PointsCase{0.25, "0.25"}, PointsCase{0.0, "0.0"},
                                           PointsCase{-0.0, "0.0"}, PointsCase{12.75, "12.75"},
                                           // a float sum such as 0.1f + 0.2f
                                           PointsCase{0.30000001192092896, "0.3"}));

// A machine reading of a sheet shown again is judged by the record that counts for its number
// (the rule of CountedSheets, looked up by index): each case is a history of one exam, then the
// same sheet of 1001 (marks A, B with the exam's key) is read again. It is kept once when that
// record holds it, waits for a look when the record holds other answers, and is recorded
// otherwise. The book holds other exams and keys first, so that exam, key and record ids differ.
TEST_F(BookTest, SheetRecordedOnceByTheRecordThatCountsForItsNumber) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  const std::vector<std::string> same = {"A", "B"};
  const std::vector<std::string> other = {"A", "C"};
  constexpr RecordOutcome kRecorded = RecordOutcome::kRecorded;
  constexpr RecordOutcome kKept = RecordOutcome::kAlreadyRecorded;  // the record holds the sheet
  constexpr RecordOutcome kWaits = RecordOutcome::kWaits;  // it would replace other answers
  struct Case {
    const char* history;
    RecordOutcome outcome;
    std::function<void(Book&, const Exam&, const ExamKey&, const ExamKey&)> make;
  };
  std::string error;
  auto correct = [&](Book& b, int64_t id, const std::string& number,
                     const std::vector<std::string>& marks) {
    SheetCorrection c{number, {}};
    for (const std::string& m : marks) c.markedMasks.push_back(testing::Mask(m));
    SheetRecord corrected;
    ASSERT_TRUE(CorrectSheet(b, id, c, corrected, &error)) << error;
  };
  const Case cases[] = {
      {"nothing yet", kRecorded, [](Book&, const Exam&, const ExamKey&, const ExamKey&) {}},
      {"recorded with the same marks", kKept,
       [&](Book& b, const Exam& e, const ExamKey& k, const ExamKey&) {
         Add(b, Graded(e, k, "1001", same));
       }},
      {"other marks, then the same", kKept,
       [&](Book& b, const Exam& e, const ExamKey& k, const ExamKey&) {
         Add(b, Graded(e, k, "1001", other));
         Add(b, Graded(e, k, "1001", same));
       }},
      {"the same marks, then other ones", kWaits,
       [&](Book& b, const Exam& e, const ExamKey& k, const ExamKey&) {
         Add(b, Graded(e, k, "1001", same));
         Add(b, Graded(e, k, "1001", other));
       }},
      {"the same marks corrected to other ones", kKept,
       [&](Book& b, const Exam& e, const ExamKey& k, const ExamKey&) {
         correct(b, Add(b, Graded(e, k, "1001", same)).id, "1001", other);
       }},
      {"other marks corrected to the same", kKept,
       [&](Book& b, const Exam& e, const ExamKey& k, const ExamKey&) {
         correct(b, Add(b, Graded(e, k, "1001", other)).id, "1001", same);
       }},
      {"the same marks given to another number", kRecorded,
       [&](Book& b, const Exam& e, const ExamKey& k, const ExamKey&) {
         correct(b, Add(b, Graded(e, k, "1001", same)).id, "1002", same);
       }},
      {"the same marks with an earlier key", kRecorded,
       [&](Book& b, const Exam& e, const ExamKey&, const ExamKey& earlier) {
         Add(b, Graded(e, earlier, "1001", same));
       }},
      {"the same marks in another exam", kRecorded,
       [&](Book& b, const Exam&, const ExamKey&, const ExamKey&) {
         Exam elsewhere;
         ExamKey key;
         ASSERT_TRUE(OpenExam(b, "Elsewhere", "e.jpg.dat", "fnv1a64:e", elsewhere, &error));
         ASSERT_TRUE(RecordKey(b, elsewhere.id, Key({"A", "B"}), key, &error)) << error;
         Add(b, Graded(elsewhere, key, "1001", same));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.history);
    Exam exam;
    ExamKey earlier;
    ExamKey key;
    ASSERT_TRUE(
        OpenExam(*book, "Exam " + std::to_string(++n), "x.jpg.dat", "fnv1a64:x", exam, &error))
        << error;
    ASSERT_TRUE(RecordKey(*book, exam.id, Key({"A", "C"}), earlier, &error)) << error;
    ASSERT_TRUE(RecordKey(*book, exam.id, Key({"A", "B"}), key, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(c.make(*book, exam, key, earlier));
    std::vector<SheetRecord> before;
    ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, before, &error)) << error;

    const SheetRecord again = Graded(exam, key, "1001", same);
    RecordVerdict verdict;
    ASSERT_TRUE(RecordReading(*book, again, SheetIdentity::kByNumber, {}, verdict, &error))
        << error;
    EXPECT_EQ(verdict.outcome, c.outcome);
    std::vector<SheetRecord> after;
    ASSERT_TRUE(ListSheets(*book, exam.id, Pictures::kWithout, after, &error)) << error;
    EXPECT_EQ(after.size(), before.size() + (c.outcome == kRecorded ? 1 : 0));
    // The record handed back (the new one, the one holding the sheet, or the one a waiting
    // sheet would replace) is the one that counts now.
    const std::vector<size_t> counted = CountedSheets(after);
    int64_t counts = 0;
    for (const size_t i : counted) counts = after[i].studentNumber == "1001" ? after[i].id : counts;
    EXPECT_EQ(counts, verdict.record.id);
    SheetRecord found;
    bool has = false;
    ASSERT_TRUE(CountedRecordOf(*book, exam.id, "1001", found, has, &error)) << error;
    ASSERT_TRUE(has);
    EXPECT_EQ(found.id, counts);
    for (const SheetRecord& r : after) {
      if (r.id == counts) EXPECT_EQ(found.answers, r.answers);
    }
  }
  // A number with an unread digit names nobody: its sheets are never taken for one another.
  Exam exam;
  ExamKey key;
  ASSERT_TRUE(OpenExam(*book, "Unread", "x.jpg.dat", "fnv1a64:x", exam, &error)) << error;
  ASSERT_TRUE(RecordKey(*book, exam.id, Key({"A", "B"}), key, &error)) << error;
  // The first is recorded; the same answers again wait for the teacher, who alone can tell
  // whether it is the same sheet or another student's.
  for (const RecordOutcome expected : {kRecorded, kWaits}) {
    RecordVerdict verdict;
    ASSERT_TRUE(RecordReading(*book, Graded(exam, key, "10?1", same), SheetIdentity::kByNumber, {},
                              verdict, &error))
        << error;
    EXPECT_EQ(verdict.outcome, expected);
  }
  SheetRecord found;
  bool has = true;
  ASSERT_TRUE(CountedRecordOf(*book, exam.id, "10?1", found, has, &error)) << error;
  EXPECT_FALSE(has);
}

// A correction names the student its number names: another number takes that student's name
// from the roster (none when the roster has no such number), the same number keeps the name.
TEST_F(BookTest, CorrectedNumberTakesTheNameOfItsStudent) {
  std::unique_ptr<Book> book = OpenBook();
  ASSERT_TRUE(book);
  RosterImport import;
  std::string error;
  ASSERT_TRUE(
      ImportRoster(*book, {{"1001", "张三", "", 2}, {"1003", "王五", "", 3}}, import, &error))
      << error;
  Exam exam;
  ExamKey key;
  MakeExam(*book, Key({"A", "B"}), exam, key);
  const SheetRecord read = Add(*book, Graded(exam, key, "1001", {"A", "C"}));
  ASSERT_EQ(read.studentName, "张三");
  struct Case {
    const char* number;
    const char* name;
  };
  for (const Case& c : {Case{"1003", "王五"}, Case{"1009", ""}, Case{"1001", "张三"}}) {
    SCOPED_TRACE(c.number);
    SheetRecord corrected;
    ASSERT_TRUE(CorrectSheet(*book, read.id, {c.number, {1, 2}}, corrected, &error)) << error;
    SheetRecord stored;
    ASSERT_TRUE(ReadSheet(*book, corrected.id, stored, &error)) << error;
    EXPECT_EQ(stored.studentName, c.name);
    ASSERT_TRUE(RemoveSheet(*book, corrected.id, &error)) << error;
  }
}

// The exam list counts students by the numbers that name one: not an empty number, nor one with
// an unread digit, and a student graded twice once.
TEST_F(NumberedSheets, ExamListCountsStudentsByKnownNumbersOnly) {
  ASSERT_NO_FATAL_FAILURE(Fill({"1001", "1001", "1002", "", "10?3", "?", "1?02"}));
  std::vector<ExamSummary> exams;
  std::string error;
  ASSERT_TRUE(ListExams(*book_, exams, &error)) << error;
  ASSERT_EQ(exams.size(), 1u);
  EXPECT_EQ(exams[0].sheets, 7);
  EXPECT_EQ(exams[0].students, 2);
}

}  // namespace
}  // namespace quorvel::results
