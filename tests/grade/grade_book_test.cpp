// quorvel-grade --exam: the graded sheets as the results book keeps them, read back the way a
// teacher looks at them (quorvel-results show) and through the results library.
#include "results/book.h"
#include "results/exams.h"
#include "results/sheets.h"
#include "tests/grade/grade_fixture.h"
#include "tests/template/program_run.h"

namespace {

using namespace quorvel::grade_testing;
namespace results = quorvel::results;

// A sheet with every keyed question answered as the key says: 2 points for each of the ten
// two-point questions, none for question 8 (no key) and 3 for question 12.
const std::vector<uint32_t> kRightFilled = {1, 2, 3, 3, 4, 12, 8, 0, 15, 2, 1, 10};
constexpr const char* kRightLetters = "A B AB AB C CD D - ABCD B A BD";

quorvel::test_support::ProgramRun RunResults(const std::string& args) {
  return quorvel::test_support::RunProgram(std::string(QUORVEL_RESULTS_TOOL) + " " + args);
}

// The line `quorvel-results show` prints for a sheet read from `source`, from its source on.
std::string ShownFrom(const std::string& shown, const std::string& source) {
  const size_t at = shown.find("\t" + source + "\t");
  if (at == std::string::npos) return "";
  return shown.substr(at + 1, shown.find('\n', at) - at - 1);
}

class GradeBook : public GradeTool {
 protected:
  std::string BookPath() const { return Path("book.sqlite"); }
  std::string Right() {
    return Picture("right.png", quorvel::synthetic::ViewSheet(
                                    quorvel::synthetic::DrawSheet(questions_, kRightFilled),
                                    quorvel::synthetic::DefaultQuad()));
  }
};

TEST_F(GradeBook, RecordsEveryGradedSheetWithItsScoreMarksAndPicture) {
  const std::string scan = Picture("scan.png", view_);
  const std::string right = Right();
  const std::string blank = Picture("blank.png", cv::Mat(480, 640, CV_8UC1, cv::Scalar(150)));
  const ToolRun r =
      Grade("--exam \"Quiz 1\" --book " + BookPath() + " " + scan + " " + blank + " " + right);
  EXPECT_EQ(r.code, 1) << r.err;  // the blank picture holds no sheet
  // A book made by this run is said so (a mistyped --book would make one the teacher never meant).
  EXPECT_EQ(r.err, "quorvel-grade: note: " + BookPath() + ": a new results book was made here\n");

  const auto shown = RunResults("--book " + BookPath() + " show \"Quiz 1\"");
  ASSERT_EQ(shown.code, 0) << shown.out;
  EXPECT_NE(shown.out.find("exam #1 'Quiz 1'"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("template sheet.jpg.dat (fnv1a64:"), std::string::npos) << shown.out;
  // The key as graded: question 12 "BD 3 0.5 0", question 8 without a key.
  EXPECT_NE(shown.out.find("  12\tBD\t3.0 0.5 0.0\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("  8\t-\t"), std::string::npos) << shown.out;
  // Source, no student number yet, score, key, review, marks; the blank picture left no record.
  EXPECT_EQ(ShownFrom(shown.out, scan),
            scan + "\t-\t\t10.5\t#1\tas read\t" + std::string(kLetters) + "\tyes");
  EXPECT_EQ(ShownFrom(shown.out, right),
            right + "\t-\t\t23.0\t#1\tas read\t" + std::string(kRightLetters) + "\tyes");
  EXPECT_EQ(ShownFrom(shown.out, blank), "");

  // The library gives the same, with each question's points and the straightened sheet.
  std::string error;
  std::unique_ptr<results::Book> book =
      results::Book::Open(BookPath(), results::BookMode::kRead, &error);
  ASSERT_TRUE(book) << error;
  results::Exam exam;
  ASSERT_EQ(results::FindExam(*book, "Quiz 1", exam, &error), results::Found::kYes) << error;
  std::vector<results::SheetRecord> sheets;
  ASSERT_TRUE(results::ListSheets(*book, exam.id, results::Pictures::kWith, sheets, &error));
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].source, scan);
  EXPECT_EQ(sheets[0].studentNumber, "");
  ASSERT_EQ(sheets[0].answers.size(), 12u);
  EXPECT_FLOAT_EQ(sheets[0].answers[2].points, 1.0f);   // AB keyed, A marked
  EXPECT_FLOAT_EQ(sheets[0].answers[11].points, 0.5f);  // BD keyed, D marked
  for (const results::AnswerRecord& a : sheets[0].answers) EXPECT_FALSE(a.uncertain);
  const cv::Mat picture = cv::imdecode(sheets[0].png, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(picture.size(), cv::Size(640, 480));
  ASSERT_EQ(picture.type(), CV_8UC3) << "the kept picture is the review picture, in colour";
  // Question 1's bubble A (right) is boxed green on the kept sheet, its pencil mark left dark.
  const quorvel::QuestionItem& q = questions_[0];
  const cv::Vec3b box = picture.at<cv::Vec3b>(q.bubbles[0].y + q.boxHeight / 2, q.bubbles[0].x - 1);
  EXPECT_GT(box[1], box[2] + 100) << box;
  EXPECT_GT(box[1], box[0] + 100) << box;
  const cv::Rect window(q.bubbles[0].x, q.bubbles[0].y, q.boxWidth, q.boxHeight);
  EXPECT_LT(cv::mean(picture(window))[0], 128.0);
}

// A second run goes into the same exam; a changed key is kept as a new key, and the exam's
// template is held to: another template's sheets are refused before anything is graded.
TEST_F(GradeBook, LaterRunsAddToTheExamAndKeepItsTemplate) {
  const std::string scan = Picture("scan.png", view_);
  const std::string book = " --exam Quiz --book " + BookPath() + " ";
  ASSERT_EQ(Grade(book + scan).code, 0);
  std::string key = kKey;
  key.replace(key.find("\nA 2 1 0\n"), 9, "\nC 2 1 0\n");  // question 1's key: C
  Write("key2.txt", key);
  const ToolRun again = Grade(book + "--key " + Path("key2.txt") + " " + scan);
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.err.find("note:"), std::string::npos) << again.err;  // the book was there
  const auto shown = RunResults("--book " + BookPath() + " show Quiz");
  EXPECT_NE(shown.out.find("\t10.5\t#1\t"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\t8.5\t#2\t"), std::string::npos) << shown.out;

  std::string plain = "Other sheet\n";
  for (const quorvel::QuestionItem& q : questions_) plain += *quorvel::FormatQuestionLine(q) + "\n";
  Write("other.jpg.dat", quorvel::ScrambleTemplateText(plain).data);
  const ToolRun other = Grade(book + "--template " + Path("other.jpg.dat") + " " + scan);
  EXPECT_EQ(other.code, 2);
  EXPECT_NE(other.err.find("cannot record in the results book"), std::string::npos) << other.err;
  EXPECT_EQ(other.out, "");
}

TEST_F(GradeBook, WithoutABookNamedTheDefaultBookIsUsed) {
  env_ = "XDG_DATA_HOME=" + Path("data") + " ";
  const ToolRun r = Grade("--exam Quiz " + Picture("scan.png", view_));
  EXPECT_EQ(r.code, 0) << r.err;
  const auto shown = RunResults("--book " + Path("data/quorvel/results.sqlite") + " show Quiz");
  EXPECT_NE(shown.out.find("\t10.5\t#1\tas read\t" + std::string(kLetters)), std::string::npos)
      << shown.out;
}

TEST_F(GradeBook, BooksThatCannotBeWrittenStopBeforeGrading) {
  const std::string scan = Picture("scan.png", view_);
  Write("not a folder", "text");
  const std::string damaged = Write("damaged.sqlite", std::string(4096, 'x'));
  struct Case {
    std::string book;
    std::string says;
  };
  const Case cases[] = {
      {Path("not a folder") + "/book.sqlite", "cannot record in the results book"},
      {damaged, "cannot record in the results book"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Grade("--exam Quiz --book \"" + c.book + "\" " + scan);
    EXPECT_EQ(r.code, 2) << c.book;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.book;
  }
  // The damaged file is left as it was.
  EXPECT_EQ(ReadFile(damaged), std::string(4096, 'x'));
  // A book without an exam to record in is a usage error.
  const ToolRun noExam = Grade("--book " + BookPath() + " " + scan);
  EXPECT_EQ(noExam.code, 2);
  EXPECT_NE(noExam.err.find("--book needs --exam"), std::string::npos) << noExam.err;
}

}  // namespace
