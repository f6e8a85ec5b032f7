// The recorder on a real book in the test's folder: what a run of confirmed sheets leaves in the
// book, read back as the results program shows it.
#include "recording/sheet_recorder.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "template/answer_letters.h"
#include "tests/results/test_book.h"

namespace quorvel::recording {
namespace {

using results::testing::Mask;
using results::testing::WriteFile;

// Three questions keyed A, B, C: one point each.
QuestionList KeyedQuestions(float fullPoints = 1.0f) {
  QuestionList list(3);
  const int32_t keys[] = {0b001, 0b010, 0b100};
  for (size_t q = 0; q < list.size(); ++q) {
    list[q].optionCount = 4;
    list[q].keyMask = keys[q];
    list[q].fullScore = fullPoints;
  }
  return list;
}

SheetReading Reading(const std::string& number, const std::vector<std::string>& marks,
                     const std::vector<int>& uncertain = {}) {
  SheetReading r;
  r.number = number;
  r.digitsUncertain.assign(number.size(), false);
  for (const std::string& m : marks) r.questions.push_back({Mask(m), {}, false});
  for (const int q : uncertain) r.questions[q].uncertain = true;
  return r;
}

class SheetRecorderTest : public results::testing::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    book_ = OpenBook();
    templatePath_ = (Dir() / "math.jpg.dat").string();
    WriteFile(templatePath_, "template bytes");
  }

  std::unique_ptr<SheetRecorder> OpenRecorder(const QuestionList& questions) {
    std::string error;
    auto recorder = SheetRecorder::Open(*book_, "math", templatePath_, questions, &error);
    EXPECT_TRUE(recorder) << error;
    return recorder;
  }

  // Every record of the exam, oldest first, as the results program lists them.
  std::vector<results::SheetRecord> Records(const SheetRecorder& recorder) {
    std::vector<results::SheetRecord> sheets;
    std::string error;
    EXPECT_TRUE(
        results::ListSheets(*book_, recorder.exam().id, results::Pictures::kWith, sheets, &error))
        << error;
    return sheets;
  }

  std::unique_ptr<results::Book> book_;
  std::string templatePath_;
};

TEST_F(SheetRecorderTest, KeepsMarksPointsDoubtsNumberAndPicture) {
  auto recorder = OpenRecorder(KeyedQuestions(2.0f));
  ASSERT_TRUE(recorder);
  EXPECT_EQ(recorder->exam().name, "math");
  EXPECT_EQ(recorder->exam().templateFile, "math.jpg.dat");

  cv::Mat picture(480, 640, CV_8UC1, cv::Scalar(255));
  cv::rectangle(picture, cv::Rect(100, 100, 40, 20), cv::Scalar(0), cv::FILLED);
  results::SheetRecord saved;
  std::string error;
  ASSERT_EQ(recorder->Record(Reading("1001", {"A", "C", "AC"}, {1}), picture, "Camera 1",
                             results::Review::kAsRead, saved, &error),
            RecordResult::kRecorded)
      << error;

  const auto sheets = Records(*recorder);
  ASSERT_EQ(sheets.size(), 1u);
  const results::SheetRecord& r = sheets[0];
  EXPECT_EQ(r.id, saved.id);
  EXPECT_EQ(r.studentNumber, "1001");
  EXPECT_EQ(r.source, "Camera 1");
  EXPECT_FLOAT_EQ(r.score, 2.0f);  // only question 1 is right
  ASSERT_EQ(r.answers.size(), 3u);
  const char* letters[] = {"A", "C", "AC"};
  const float points[] = {2.0f, 0.0f, 0.0f};
  for (size_t q = 0; q < 3; ++q) {
    EXPECT_EQ(MaskToLetters(r.answers[q].markedMask), letters[q]) << q;
    EXPECT_FLOAT_EQ(r.answers[q].points, points[q]) << q;
    EXPECT_EQ(r.answers[q].uncertain, q == 1) << q;
  }
  const cv::Mat shown = cv::imdecode(r.png, cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.at<uchar>(110 * shown.rows / 480, 120 * shown.cols / 640), 64);
  EXPECT_GT(shown.at<uchar>(10, 10), 192);
}

// One step of a run: the sheet confirmed and what the recorder must make of it.
struct Step {
  const char* number;
  std::vector<std::string> marks;
  RecordResult expected;
};

struct RunCase {
  const char* name;
  std::vector<Step> steps;
};

class SheetRecorderRunTest : public SheetRecorderTest,
                             public ::testing::WithParamInterface<RunCase> {};

TEST_P(SheetRecorderRunTest, RecordsEachSheetOnce) {
  auto recorder = OpenRecorder(KeyedQuestions());
  ASSERT_TRUE(recorder);
  size_t recorded = 0;
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& step = GetParam().steps[i];
    results::SheetRecord record;
    std::string error;
    EXPECT_EQ(recorder->Record(Reading(step.number, step.marks), cv::Mat(), "Camera",
                               results::Review::kAsRead, record, &error),
              step.expected)
        << "step " << i << ": " << error;
    if (step.expected == RecordResult::kRecorded) ++recorded;
    // The record made or the one that holds the sheet; for a waiting sheet the record it would
    // double or replace.
    if (step.expected == RecordResult::kWaits) {
      EXPECT_NE(record.id, 0) << "step " << i;
    } else {
      EXPECT_EQ(record.studentNumber, step.number) << "step " << i;
    }
    EXPECT_EQ(Records(*recorder).size(), recorded) << "step " << i;
  }
}

constexpr auto kNew = RecordResult::kRecorded;
constexpr auto kSame = RecordResult::kAlreadyRecorded;
constexpr auto kWaits = RecordResult::kWaits;

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetRecorderRunTest,
    ::testing::Values(
        RunCase{"SheetShownTwice",
                {{"1001", {"A", "B", "C"}, kNew}, {"1001", {"A", "B", "C"}, kSame}}},
        RunCase{"TwoStudentsTakingTurns",
                {{"1001", {"A", "B", "C"}, kNew},
                 {"1002", {"A", "B", "C"}, kNew},
                 {"1001", {"A", "B", "C"}, kSame},
                 {"1002", {"A", "B", "C"}, kSame}}},
        // Other answers under a recorded number: a classmate's number bubbled by mistake, or the
        // student's sheet changed; only the teacher can tell, so it waits and replaces nothing.
        RunCase{"AnswersChanged",
                {{"1001", {"A", "B", "C"}, kNew}, {"1001", {"A", "B", "D"}, kWaits}}},
        // A sheet that waits is that sheet however often it is shown again.
        RunCase{"WaitingSheetShownAgain",
                {{"1001", {"A", "B", "C"}, kNew},
                 {"1001", {"A", "B", "D"}, kWaits},
                 {"1001", {"A", "B", "D"}, kWaits},
                 {"1001", {"A", "B", "C"}, kSame}}},
        // Without a number only the answers can tell: the same ones wait for the teacher, who
        // knows whether it is the same sheet again or another student's.
        RunCase{"NoNumber",
                {{"", {"A", "B", "C"}, kNew},
                 {"", {"A", "B", "C"}, kWaits},
                 {"", {"A", "B", "D"}, kNew}}},
        RunCase{"UnreadDigit",
                {{"10?1", {"A", "B", "C"}, kNew}, {"10?1", {"A", "B", "C"}, kWaits}}},
        RunCase{"BlankAndUnreadDigitAreBothNumberless",
                {{"", {"A", "B", "C"}, kNew}, {"1?01", {"A", "B", "C"}, kWaits}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetRecorderTest, SheetReadAgainAfterAKeyChangeIsANewRecordWithTheNewPoints) {
  auto first = OpenRecorder(KeyedQuestions());
  ASSERT_TRUE(first);
  results::SheetRecord record;
  std::string error;
  const SheetReading sheet = Reading("1001", {"A", "B", "D"});
  ASSERT_EQ(first->Record(sheet, cv::Mat(), "Camera", results::Review::kAsRead, record, &error),
            kNew);
  EXPECT_FLOAT_EQ(record.score, 2.0f);

  QuestionList changed = KeyedQuestions();
  changed[2].keyMask = Mask("D");
  auto second = OpenRecorder(changed);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->exam().id, first->exam().id);
  EXPECT_NE(second->key().id, first->key().id);
  ASSERT_EQ(second->Record(sheet, cv::Mat(), "Camera", results::Review::kAsRead, record, &error),
            kNew);
  EXPECT_FLOAT_EQ(record.score, 3.0f);
  EXPECT_EQ(Records(*second).size(), 2u);
}

TEST_F(SheetRecorderTest, RefusesWhatDoesNotBelongToTheExam) {
  auto recorder = OpenRecorder(KeyedQuestions());
  ASSERT_TRUE(recorder);
  results::SheetRecord record;
  std::string error;
  EXPECT_EQ(recorder->Record(Reading("1001", {"A", "B"}), cv::Mat(), "Camera",
                             results::Review::kAsRead, record, &error),
            RecordResult::kFailed);
  EXPECT_NE(error.find("not saved"), std::string::npos) << error;
  EXPECT_TRUE(Records(*recorder).empty());

  // Another template under the same exam name is refused, so two sheets never share an exam
  // by accident.
  WriteFile(templatePath_, "another template");
  error.clear();
  EXPECT_FALSE(SheetRecorder::Open(*book_, "math", templatePath_, KeyedQuestions(), &error));
  EXPECT_FALSE(error.empty());
}

struct NameCase {
  const char* path;
  const char* name;
};

class ExamNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExamNameTest, IsThePictureFileNameWithoutExtension) {
  EXPECT_EQ(ExamNameFor(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExamNameTest,
                         ::testing::Values(NameCase{"math.jpg", "math"},
                                           NameCase{"/home/t/exams/期中 数学.jpg", "期中 数学"},
                                           NameCase{"a.b.jpg", "a.b"}, NameCase{"plain", "plain"}));

}  // namespace
}  // namespace quorvel::recording
