// An exam handed out in several forms: a key per form in the book, the form of each record, the
// scores and the item analysis on the questions of form A, and the exports with a form column.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "results/csv_export.h"
#include "results/exams.h"
#include "results/item_analysis.h"
#include "results/score_table.h"
#include "results/sheets.h"
#include "results/xlsx_export.h"
#include "template/answer_key_forms.h"
#include "template/answer_letters.h"
#include "tests/results/test_book.h"
#include "tests/results/workbook_cells.h"
#include "tests/results/zip_listing.h"

namespace quorvel::results {
namespace {

using testing::BookTest;
using testing::Graded;
using testing::Key;
using testing::Mask;

constexpr int kB = 1;

// Form B of a three-question exam: its question 1 is A's 3, 2 is A's 1, 3 is A's 2, and its
// question 2 prints A's options in the order B, A, D, C.
const std::vector<int> kMapOfB = {2, 0, 1};
constexpr const char* kOptionsOfBQuestion2 = "BADC";

// A's key is (A, BC, D) with points 1, 2, 3; B's is that key through the map and the options.
std::vector<KeyQuestion> KeyOfA() {
  std::vector<KeyQuestion> key = Key({"A", "BC", "D"});
  key[1].fullPoints = 2.0f;
  key[1].partialPoints = 1.0f;
  key[2].fullPoints = 3.0f;
  return key;
}

std::vector<KeyQuestion> KeyOfB() {
  std::vector<KeyQuestion> a = KeyOfA();
  std::vector<KeyQuestion> b;
  for (size_t i = 0; i < kMapOfB.size(); ++i) {
    KeyQuestion q = a[kMapOfB[i]];
    q.baseQuestion = kMapOfB[i];
    if (i == 1) {
      q.optionOrder = kOptionsOfBQuestion2;
      q.keyMask = MaskFromFormA(q.keyMask, q.optionOrder);
    }
    b.push_back(q);
  }
  return b;
}

// Marks given on form A's questions ("A", "BC", "-"), as a student of form B made them on B.
std::vector<std::string> OnFormB(const std::vector<std::string>& onA) {
  std::vector<std::string> onB;
  for (size_t i = 0; i < kMapOfB.size(); ++i) {
    const int32_t mask = Mask(onA[kMapOfB[i]]);
    onB.push_back(MaskToLettersOrDash(i == 1 ? MaskFromFormA(mask, kOptionsOfBQuestion2) : mask));
  }
  return onB;
}

// A book with the exam "Exam" and its keys of forms A and B.
class FormsTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    book_ = OpenBook();
    MakeExam(*book_, KeyOfA(), exam_, a_);
    std::string error;
    ASSERT_TRUE(RecordFormKey(*book_, exam_.id, kB, KeyOfB(), b_, &error)) << error;
  }
  std::unique_ptr<Book> book_;
  Exam exam_;
  ExamKey a_;
  ExamKey b_;
};

TEST_F(FormsTest, EachFormKeepsItsOwnLatestKey) {
  Book& book = *book_;
  const Exam& exam = exam_;
  const ExamKey& a = a_;
  const ExamKey& b = b_;
  std::string error;
  EXPECT_EQ(b.form, kB);
  EXPECT_NE(b.id, a.id);
  EXPECT_EQ(a.form, 0);
  ExamKey again;
  ASSERT_TRUE(RecordFormKey(book, exam.id, kB, KeyOfB(), again, &error)) << error;
  EXPECT_EQ(again.id, b.id);  // the same key is kept once
  ExamKey latestA;
  ASSERT_TRUE(LatestKey(book, exam.id, latestA, &error)) << error;
  EXPECT_EQ(latestA.id, a.id);  // a key of form B is not form A's newest

  std::vector<ExamKey> keys;
  ASSERT_TRUE(LatestKeys(book, exam.id, keys, &error)) << error;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].id, a.id);
  EXPECT_EQ(keys[1].id, b.id);
  EXPECT_EQ(keys[1].questions, KeyOfB());  // map and option orders read back
  EXPECT_EQ(BaseQuestionOf(keys[1], 0), 2);
  EXPECT_EQ(MarksOnFormA(keys[1], 1, Mask("A")), Mask("B"));
}

TEST_F(FormsTest, KeysWhoseMapOrOptionsCannotBeAreRefused) {
  Book& book = *book_;
  const Exam& exam = exam_;
  struct Case {
    const char* what;
    int form;
    std::vector<KeyQuestion> key;
    const char* says;
  };
  std::vector<KeyQuestion> twice = KeyOfB();
  twice[1].baseQuestion = 2;
  std::vector<KeyQuestion> partly = KeyOfA();
  partly[0].baseQuestion = 1;
  std::vector<KeyQuestion> outside = KeyOfB();
  outside[0].baseQuestion = 3;
  std::vector<KeyQuestion> badOrder = KeyOfB();
  badOrder[1].optionOrder = "ABA";
  std::vector<KeyQuestion> orderOnA = KeyOfA();
  orderOnA[0].optionOrder = "BA";
  const Case cases[] = {
      {"a question of A twice", kB, twice, "cannot be"},
      {"a map that leaves questions out", kB, partly, "leaves out"},
      {"beyond form A's questions", kB, outside, "cannot be"},
      {"not an order of options", kB, badOrder, "order of options 'ABA'"},
      {"form A in another order", 0, KeyOfB(), "cannot be"},
      {"form A's options in another order", 0, orderOnA, "order of options 'BA'"},
      {"no such form", kMaxKeyForms, KeyOfA(), "forms A to H"},
  };
  for (const Case& c : cases) {
    ExamKey key;
    std::string error;
    EXPECT_FALSE(RecordFormKey(book, exam.id, c.form, c.key, key, &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  std::vector<ExamKey> keys;
  std::string error;
  ASSERT_TRUE(LatestKeys(book, exam.id, keys, &error));
  EXPECT_EQ(keys.size(), 2u);  // nothing of the refused keys was kept
  EXPECT_EQ(keys[0].id, a_.id);
  EXPECT_EQ(keys[1].id, b_.id);
}

TEST_F(FormsTest, ASheetKeepsItsFormAndOnlyItsFormsKeyGradesIt) {
  Book& book = *book_;
  const Exam& exam = exam_;
  const ExamKey& a = a_;
  const ExamKey& b = b_;
  std::string error;
  struct Case {
    int form;
    bool withB;
    bool saved;
  };
  const Case cases[] = {
      {kB, true, true}, {0, false, true},       {kNoForm, false, true},
      {0, true, false}, {kNoForm, true, false}, {kB, false, false},
  };
  for (const Case& c : cases) {
    SheetRecord r = Graded(exam, c.withB ? b : a, "1", {"A", "B", "C"});
    r.form = c.form;
    std::string why;
    EXPECT_EQ(AddSheet(book, r, &why), c.saved) << c.form << " " << c.withB;
    if (!c.saved) {
      EXPECT_NE(why.find("names the answer key of form"), std::string::npos) << why;
      continue;
    }
    SheetRecord back;
    ASSERT_TRUE(ReadSheet(book, r.id, back, &error)) << error;
    EXPECT_EQ(back.form, c.form);
  }
  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(book, exam.id, Pictures::kWithout, sheets, &error));
  EXPECT_EQ(sheets.size(), 3u);
}

// The class: each row is a student's marks on form A's questions, and the form handed out.
struct Student {
  const char* number;
  std::vector<std::string> onA;
  int form;
};
const std::vector<Student> kClass = {
    {"1", {"A", "BC", "D"}, 0},  {"2", {"A", "B", "D"}, kB},  {"3", {"B", "BC", "-"}, 0},
    {"4", {"A", "BC", "D"}, kB}, {"5", {"C", "AD", "D"}, kB}, {"6", {"-", "C", "A"}, 0},
    {"7", {"A", "-", "D"}, kB},  {"8", {"AB", "BC", "C"}, 0},
};

// The merged analysis of the class handed out in two forms is the analysis of the same answers
// all given on form A, and so are the scores and the marks of every student.
TEST_F(FormsTest, TwoFormsMergeOntoFormAAsIfAllHadWrittenFormA) {
  Book& book = *book_;
  const Exam& twoForms = exam_;
  const ExamKey& a = a_;
  const ExamKey& b = b_;
  std::string error;
  Exam oneForm;
  ASSERT_TRUE(OpenExam(book, "one form", "sheet.jpg.dat", twoForms.templateHash, oneForm, &error));
  ExamKey single;
  ASSERT_TRUE(RecordKey(book, oneForm.id, KeyOfA(), single, &error)) << error;
  for (const Student& s : kClass) {
    SheetRecord r = s.form == kB ? Graded(twoForms, b, s.number, OnFormB(s.onA))
                                 : Graded(twoForms, a, s.number, s.onA);
    r.form = s.form;
    Add(book, r);
    Add(book, Graded(oneForm, single, s.number, s.onA));
  }
  ScoreTable merged;
  ScoreTable asOne;
  ASSERT_TRUE(LoadScoreTable(book, twoForms, merged, &error)) << error;
  ASSERT_TRUE(LoadScoreTable(book, oneForm, asOne, &error)) << error;
  ASSERT_EQ(merged.rows.size(), kClass.size());
  for (size_t i = 0; i < merged.rows.size(); ++i) {
    EXPECT_EQ(merged.rows[i].score, asOne.rows[i].score) << i;
    EXPECT_EQ(merged.rows[i].marked, asOne.rows[i].marked) << i;
    EXPECT_EQ(merged.rows[i].points, asOne.rows[i].points) << i;
    EXPECT_EQ(merged.rows[i].right, asOne.rows[i].right) << i;
    EXPECT_EQ(merged.rows[i].form, kClass[i].form) << i;
  }
  const ItemAnalysis m = AnalyseItems(ItemInputOf(merged));
  const ItemAnalysis o = AnalyseItems(ItemInputOf(asOne));
  EXPECT_EQ(m.exam.count, o.exam.count);
  EXPECT_EQ(m.exam.mean, o.exam.mean);
  EXPECT_EQ(m.exam.kr20, o.exam.kr20);
  ASSERT_EQ(m.questions.size(), o.questions.size());
  for (size_t q = 0; q < m.questions.size(); ++q) {
    EXPECT_EQ(m.questions[q].shareRight, o.questions[q].shareRight) << q;
    EXPECT_EQ(m.questions[q].shareOption, o.questions[q].shareOption) << q;
    EXPECT_EQ(m.questions[q].shareNone, o.questions[q].shareNone) << q;
    EXPECT_EQ(m.questions[q].discrimination, o.questions[q].discrimination) << q;
    EXPECT_EQ(m.questions[q].pointBiserial, o.questions[q].pointBiserial) << q;
  }
  // Per form: only that form's sheets, on form A's questions.
  const ItemAnalysis onlyB = AnalyseItems(ItemInputOf(merged, kB));
  EXPECT_EQ(onlyB.exam.count, 4);
  // Of B's four, students 2, 4 and 7 marked A's question 1 right ("A"), student 5 did not.
  EXPECT_EQ(onlyB.questions[0].shareRight, 0.75);

  // The export: one row per student, with the form read and the right score.
  const std::string csv = ScoresCsv(merged);
  EXPECT_NE(csv.find("number,name,form,score,q1,q1_points"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n2,,B,5.0,A,1.0,B,1.0,D,3.0\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n3,,A,2.0,B,0.0,BC,2.0,-,0.0\r\n"), std::string::npos) << csv;
  EXPECT_EQ(ScoresCsv(asOne).find(",form,"), std::string::npos);  // one form: as before
  // The workbook's scores: the form beside the name, the score after it.
  const std::string xlsx = (Dir() / "forms.xlsx").string();
  ASSERT_TRUE(WriteScoresXlsx(merged, m, xlsx, &error)) << error;
  std::map<std::string, std::string> zip;
  ASSERT_TRUE(testing::ReadZip(testing::ReadFile(xlsx), zip));
  const std::map<std::string, std::string> cells =
      testing::WorksheetCells(zip, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(testing::CellWith(cells, "form"), "C1");
  EXPECT_EQ(cells.at("C3"), "B");  // student 2
  EXPECT_EQ(cells.at("D3"), "5");
}

TEST_F(FormsTest, RegradingUsesTheLatestKeyOfEachSheetsForm) {
  Book& book = *book_;
  const Exam& exam = exam_;
  const ExamKey& a = a_;
  const ExamKey& b = b_;
  std::string error;
  SheetRecord onA = Graded(exam, a, "1", {"A", "BC", "D"});
  onA.form = 0;
  Add(book, onA);
  SheetRecord onB = Graded(exam, b, "2", OnFormB({"A", "BC", "D"}));
  onB.form = kB;
  Add(book, onB);
  // B's key is mended: its question 1 (A's 3) has the points 1 instead of 3.
  std::vector<KeyQuestion> mended = KeyOfB();
  mended[0].fullPoints = 1.0f;
  ExamKey newB;
  ASSERT_TRUE(RecordFormKey(book, exam.id, kB, mended, newB, &error)) << error;
  int regraded = 0;
  ASSERT_TRUE(RegradeExam(book, exam.id, regraded, &error)) << error;
  EXPECT_EQ(regraded, 1);  // the sheet of form A keeps its key
  ScoreTable table;
  ASSERT_TRUE(LoadScoreTable(book, exam, table, &error)) << error;
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].score, 6.0f);
  EXPECT_EQ(table.rows[1].score, 4.0f);
  EXPECT_EQ(table.rows[1].form, kB);
  EXPECT_EQ(table.olderKeyRows, 0);
}

}  // namespace
}  // namespace quorvel::results
