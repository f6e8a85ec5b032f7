// quorvel-grade on a class handed out in two forms: each sheet scored with the key of the form
// marked on it (form B's questions in another order, given by a map), a sheet whose form mark is
// not plainly one bubble left without a score and kept for a look, and the export naming each
// sheet's form with the right score.
#include "results/book.h"
#include "results/csv_export.h"
#include "results/exams.h"
#include "results/pending.h"
#include "results/score_table.h"
#include "template/form_block.h"
#include "tests/grade/grade_fixture.h"

namespace {

using namespace quorvel::grade_testing;
namespace results = quorvel::results;

// Every keyed question answered as form A's key says (23 points), as in the book test.
const std::vector<uint32_t> kRightFilled = {1, 2, 3, 3, 4, 12, 8, 0, 15, 2, 1, 10};

// Form B prints form A's twelve questions in the reverse order.
constexpr const char* kFormB = "[form B]\nmap 12 11 10 9 8 7 6 5 4 3 2 1\n";

std::vector<uint32_t> Reversed(std::vector<uint32_t> marks) {
  std::reverse(marks.begin(), marks.end());
  return marks;
}

class GradeForms : public GradeTool {
 protected:
  void SetUp() override {
    GradeTool::SetUp();
    // Two form bubbles right of the questions, drawn as one more question.
    quorvel::QuestionList drawn = quorvel::synthetic::MakeQuestions(1, 2, 1);
    drawn[0].name = "version juanxing";
    for (int f = 0; f < 2; ++f) drawn[0].bubbles[static_cast<size_t>(f)] = {480 + 30 * f, 236, 0};
    formBubbles_ = drawn[0];
    const quorvel::FormBlock block{drawn[0].name, drawn[0].boxHeight, drawn[0].boxWidth,
                                   drawn[0].bubbles};
    std::string plain = "Test sheet\n";
    for (const quorvel::QuestionItem& q : questions_)
      plain += *quorvel::FormatQuestionLine(q) + "\n";
    plain += *quorvel::FormatFormBlockLine(block) + "\n";
    const quorvel::ScrambleResult scrambled = quorvel::ScrambleTemplateText(plain);
    ASSERT_TRUE(scrambled.ok);
    Write("sheet.jpg.dat", scrambled.data);
    Write("key.txt", std::string(kKey) + kFormB);
  }
  // A sheet with these answers and form bubbles (bit f for form f) filled.
  std::string Sheet(const std::string& name, const std::vector<uint32_t>& answers, uint32_t forms) {
    quorvel::QuestionList all = questions_;
    all.push_back(formBubbles_);
    std::vector<uint32_t> filled = answers;
    filled.push_back(forms);
    return Picture(name, quorvel::synthetic::ViewSheet(quorvel::synthetic::DrawSheet(all, filled),
                                                       quorvel::synthetic::DefaultQuad()));
  }
  std::string BookPath() const { return Path("book.sqlite"); }
  quorvel::QuestionItem formBubbles_;
};

TEST_F(GradeForms, EachSheetIsScoredWithItsFormsKeyAndAnUnreadFormWaits) {
  const std::string a = Sheet("a.png", kRightFilled, 0b01);
  const std::string b = Sheet("b.png", Reversed(kRightFilled), 0b10);
  const std::string bScan = Sheet("b_scan.png", Reversed(kFilled), 0b10);
  const std::string both = Sheet("both.png", kRightFilled, 0b11);
  const std::string none = Sheet("none.png", kFilled, 0);
  const ToolRun r = Grade("--exam Forms --book " + BookPath() + " " + a + " " + b + " " + bScan +
                          " " + both + " " + none);
  EXPECT_EQ(r.code, 0) << r.err;
  // Form B's answers read on its own questions score as form A's do.
  EXPECT_NE(r.out.find(a + "\t>ok\t23.0\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(b + "\t>ok\t23.0\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(bScan + "\t>ok\t10.5\t"), std::string::npos) << r.out;
  // Without one plain form mark there is no score, and no key is guessed.
  for (const std::string& unread : {both, none}) {
    EXPECT_NE(r.out.find(unread + "\t>ok\t-\t"), std::string::npos) << unread << "\n" << r.out;
    EXPECT_NE(r.err.find(unread + ": the form mark could not be read"), std::string::npos) << r.err;
  }

  std::string error;
  std::unique_ptr<results::Book> book =
      results::Book::Open(BookPath(), results::BookMode::kRead, &error);
  ASSERT_TRUE(book) << error;
  results::Exam exam;
  ASSERT_EQ(results::FindExam(*book, "Forms", exam, &error), results::Found::kYes) << error;
  results::ScoreTable table;
  ASSERT_TRUE(results::LoadScoreTable(*book, exam, table, &error)) << error;
  const std::string csv = results::ScoresCsv(table);
  // One row per graded sheet, with its form; B's answers stand on form A's questions.
  ASSERT_EQ(table.rows.size(), 3u) << csv;
  EXPECT_NE(csv.find("number,name,form,score,q1"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n,,A,23.0,A,2.0,B,2.0,AB,2.0"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n,,B,23.0,A,2.0,B,2.0,AB,2.0"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n,,B,10.5,A,2.0,C,0.0,A,1.0"), std::string::npos) << csv;
  std::vector<results::PendingSheet> waiting;
  ASSERT_TRUE(results::ListPending(*book, waiting, &error)) << error;
  ASSERT_EQ(waiting.size(), 2u);
  for (const results::PendingSheet& w : waiting) {
    EXPECT_EQ(w.reason, results::WaitReason::kFormUnread) << w.source;
  }
}

}  // namespace
