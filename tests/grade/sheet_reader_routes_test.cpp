// Every route that reads a sheet must read the same picture alike: the camera pass of a reading
// run, a still picture (GradeImage and the reader), the batch grader's path and the run's
// follower, on drawn sheets lying flat, turned, numbered, covered and bent. What each route reads
// is checked against what was drawn, and against the others.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/frame_pipeline.h"
#include "engine/sheet_reader.h"
#include "engine/still_picture.h"
#include "engine/testing/synthetic_sheet.h"
#include "recording/run_follower.h"
#include "template/frame_size.h"
#include "tools/grade/picture_file.h"

namespace quorvel {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kQuestions = 20;
constexpr int kDigitColumns = 3;

// A picture of the sheet and what it shows.
struct Case {
  const char* what;
  std::vector<int> digits;  // filled per digit column, left to right (none: no number)
  int form;                 // the form bubble filled (0 "A", 1 "B")
  bool turned;              // the sheet lies the other way round
  bool covered;             // a hand lies over part of the sheet
  double curl;              // the sheet's sides sag by this much in the middle (sheet pixels)
};

const Case kCases[] = {
    {"flat", {}, 0, false, false, 0.0},
    {"turned", {}, 0, true, false, 0.0},
    {"numbered, form B", {5, 1, 8}, 1, false, false, 0.0},
    {"numbered, turned", {2, 0, 7}, 0, true, false, 0.0},
    {"covered", {4}, 0, false, true, 0.0},
    {"bent", {9, 3}, 1, false, false, 5.0},
};

class SheetReaderRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    QuestionList questions = synthetic::MakeQuestions(kQuestions, 4, 2);
    for (int i = 0; i < kQuestions; ++i) {
      questions[i].keyMask = 1 << (i % 4);
      questions[i].fullScore = 1.0f;
      filled_.push_back(i % 3 == 0 ? 1u << (i % 4) : 1u << ((i + 1) % 4));
    }
    // The digit columns and the form block lie right of the questions, drawn as more questions
    // so that a filled digit or form is a dot like a filled answer.
    for (int c = 0; c < kDigitColumns; ++c) {
      NumberColumn column{"xuehao", 8, 8, c + 1, {}};
      QuestionItem drawn = questions[0];
      drawn.bubbles.clear();
      for (int d = 0; d < kDigitOptions; ++d) {
        column.bubbles.push_back({466 + 30 * c, 186 + 22 * d, 0});
        drawn.bubbles.push_back(column.bubbles.back());
      }
      extras_.numberColumns.push_back(column);
      drawnExtras_.push_back(drawn);
    }
    QuestionItem formDrawn = questions[0];
    formDrawn.bubbles = {{562, 60, 0}, {586, 60, 0}};
    extras_.formBlock = FormBlock{"version juanxing", 8, 8, formDrawn.bubbles};
    drawnExtras_.push_back(formDrawn);
    extras_.orientationMark = synthetic::MakeOrientationMark();
    sheetTemplate_.questions = questions;
    sheetTemplate_.extras = extras_;
    // Form B's key: every answer one letter on.
    QuestionList formB = questions;
    for (int i = 0; i < kQuestions; ++i) formB[i].keyMask = 1 << ((i + 1) % 4);
    sheetTemplate_.formLists = {questions, formB};
    ASSERT_TRUE(PrepareCoverReference(Draw({}, 0, false), questions, extras_,
                                      {kFrameWidth, kFrameHeight}, sheetTemplate_.cover));
  }

  // The straightened sheet with the answers of filled_, the digits and the form filled (form
  // -1: none, the blank template picture with no answers either).
  // offset: every dot drawn that far from its window (the orientation mark stays in place).
  cv::Mat Draw(const std::vector<int>& digits, int form, bool answers = true,
               cv::Point offset = {}) const {
    QuestionList all = sheetTemplate_.questions;
    std::vector<uint32_t> filled = answers ? filled_ : std::vector<uint32_t>(kQuestions, 0);
    for (size_t c = 0; c < drawnExtras_.size(); ++c) {
      all.push_back(drawnExtras_[c]);
      const bool isForm = c + 1 == drawnExtras_.size();
      if (isForm) {
        filled.push_back(answers ? 1u << form : 0u);
      } else {
        filled.push_back(c < digits.size() ? 1u << digits[c] : 0u);
      }
    }
    MoveWindows(all, offset.x, offset.y);
    cv::Mat sheet = synthetic::DrawSheet(all, filled);
    synthetic::DrawOrientationMark(sheet, *extras_.orientationMark);
    return sheet;
  }

  // The camera frame of the case.
  cv::Mat Frame(const Case& c) const {
    cv::Mat sheet = Draw(c.digits, c.form);
    // A hand: a darker patch over the lower questions, clear of the square's line.
    if (c.covered) cv::rectangle(sheet, cv::Rect(150, 250, 200, 170), cv::Scalar(110), cv::FILLED);
    if (c.turned) cv::rotate(sheet, sheet, cv::ROTATE_180);
    return synthetic::AsCameraFrame(c.curl > 0 ? Curled(sheet, c.curl) : Viewed(sheet));
  }

  static cv::Mat Viewed(const cv::Mat& sheet) {
    return synthetic::ViewSheet(sheet, synthetic::DefaultQuad());
  }

  // The sheet through the default quad's perspective with its sides and interior sagging, as
  // paper curling up at its edges shows it.
  static cv::Mat Curled(const cv::Mat& sheet, double curl) {
    const cv::Size size(kFrameWidth, kFrameHeight);
    const std::array<cv::Point2f, 4> quad = synthetic::DefaultQuad();
    const float r = size.width - 0.5f, b = size.height - 0.5f;
    const cv::Point2f corners[4] = {{-0.5f, -0.5f}, {r, -0.5f}, {r, b}, {-0.5f, b}};
    const cv::Matx33d toSheet(cv::getPerspectiveTransform(quad.data(), corners));
    return synthetic::ViewCurvedSheet(sheet, [&](cv::Point2d p) {
      const cv::Vec3d h = toSheet * cv::Vec3d(p.x, p.y, 1.0);
      const cv::Point2d q(h[0] / h[2], h[1] / h[2]);
      return cv::Point2d(q.x + curl * std::sin(kPi * (q.y + 0.5) / size.height),
                         q.y + curl * std::sin(kPi * (q.x + 0.5) / size.width));
    });
  }

  std::vector<uint32_t> filled_;
  TemplateExtras extras_;
  QuestionList drawnExtras_;  // the digit columns, then the form block, as drawn questions
  SheetTemplate sheetTemplate_;
};

std::vector<int> MarksOf(const QuestionList& graded) {
  std::vector<int> marks;
  for (const QuestionItem& q : graded) marks.push_back(q.markedMask);
  return marks;
}

std::string NumberOf(const std::vector<int>& digits) {
  std::string number;
  for (int d : digits) number += static_cast<char>('0' + d);
  return number;
}

// What two routes must share on a located sheet.
void ExpectSameReading(const SheetValue& got, const SheetValue& want, const char* route) {
  SCOPED_TRACE(route);
  EXPECT_EQ(got.outcome.located, want.outcome.located);
  EXPECT_EQ(got.outcome.scoreText, want.outcome.scoreText);
  EXPECT_EQ(MarksOf(got.graded), MarksOf(want.graded));
  EXPECT_EQ(got.number.number, want.number.number);
  EXPECT_EQ(got.form.filledMask, want.form.filledMask);
  EXPECT_EQ(got.formScore, want.formScore);
  EXPECT_EQ(got.confidence.UncertainQuestions(), want.confidence.UncertainQuestions());
  EXPECT_EQ(got.confidence.UncertainDigits(), want.confidence.UncertainDigits());
  EXPECT_EQ(got.covered, want.covered);
}

TEST_F(SheetReaderRoutes, EveryRouteReadsThePictureAlike) {
  // One reader per route, each reused from picture to picture as the routes reuse theirs.
  SheetReader still(sheetTemplate_);
  SheetReader batch(sheetTemplate_);
  SheetReader camera(sheetTemplate_);
  FrameWorkSet entryWork;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const cv::Mat frame = Frame(c);

    // The still picture, as the reading camera sees it.
    const SheetValue byReader = still.Read(frame, {ReadRoute::kStillPicture, false, false});
    const SheetStatus expected = c.covered ? SheetStatus::kCovered : SheetStatus::kOk;
    ASSERT_EQ(byReader.status, expected) << byReader.outcome.statusText;
    EXPECT_EQ(byReader.turned, c.turned);
    EXPECT_EQ(byReader.covered, c.covered);
    // The bent sheet is straightened along its traced sides, the others by the perspective warp.
    if (!c.covered) {
      EXPECT_EQ(byReader.outcome.straightening,
                c.curl > 0 ? Straightening::kAlongSides : Straightening::kPerspective);
    }
    if (!c.covered) {
      EXPECT_EQ(MarksOf(byReader.graded), std::vector<int>(filled_.begin(), filled_.end()));
      EXPECT_EQ(byReader.number.number, NumberOf(c.digits));
      EXPECT_EQ(byReader.form.form, c.form);
      // Form B's key gives every answer of filled_ its full points on the rows that answer
      // one letter on, form A's on the others.
      float expectedScore = 0.0f;
      for (int i = 0; i < kQuestions; ++i) {
        const uint32_t key = c.form == 1 ? 1u << ((i + 1) % 4) : 1u << (i % 4);
        expectedScore += filled_[static_cast<size_t>(i)] == key ? 1.0f : 0.0f;
      }
      EXPECT_EQ(byReader.outcome.scoreText, FormatScore(expectedScore));
      EXPECT_EQ(byReader.formScore, c.form == 1 ? FormScore::kFormKey : FormScore::kFirstKey);
    }

    // GradeImage, the still picture's entry point: no form keys to choose from, so every sheet is
    // scored with the questions' key; it reads what the reader reads.
    QuestionList entryList = sheetTemplate_.questions;
    const StillResult entry = GradeImage(frame, false, entryWork, entryList, sheetTemplate_.extras,
                                         &sheetTemplate_.cover);
    EXPECT_EQ(entry.status, byReader.status);
    EXPECT_EQ(entry.turned, byReader.turned);
    EXPECT_EQ(MarksOf(entry.graded), MarksOf(byReader.graded));
    EXPECT_EQ(entry.number.number, byReader.number.number);
    EXPECT_EQ(entry.form.filledMask, byReader.form.filledMask);
    EXPECT_EQ(entry.formScore, FormScore::kFirstKey);

    // The batch grader's path (with the quarter turns it tries).
    PictureResult graded;
    GradeReadPicture(frame, false, batch, graded);
    ExpectSameReading(graded, byReader, "batch grader");
    EXPECT_EQ(graded.status, byReader.status);
    EXPECT_EQ(graded.quarterTurn, 0);
    EXPECT_EQ(graded.uncertainQuestions, byReader.confidence.UncertainQuestions());

    // The camera pass: the second of two passes over the frame sees no motion. A sheet lying
    // the other way round is not graded there; a covered one is graded but said covered.
    camera.Read(frame, {});
    const SheetValue& pass = camera.Read(frame, {});
    if (c.turned) {
      EXPECT_EQ(pass.status, SheetStatus::kUpsideDown);
      EXPECT_FALSE(pass.outcome.located);
      continue;
    }
    ASSERT_EQ(pass.status, SheetStatus::kOk) << pass.outcome.statusText;
    EXPECT_EQ(pass.covered, c.covered);
    if (!c.covered) ExpectSameReading(pass, byReader, "camera pass");

    // ProcessFrame, the camera's entry point, on the same frame locates the same sheet and marks it
    // alike; without form keys it scores with the questions' key.
    FrameWorkSet frameWork;
    frameWork.referenceSheet = &sheetTemplate_.cover.sheet;
    PrimeStillFrame(frame, frameWork);
    QuestionList frameList = sheetTemplate_.questions;
    QuestionList frameGraded;
    const FrameOutcome outcome =
        ProcessFrame(frame, frameWork, frameList, &frameGraded, &*extras_.orientationMark);
    EXPECT_EQ(outcome.statusText, pass.outcome.statusText);
    EXPECT_EQ(MarksOf(frameGraded), MarksOf(pass.graded));

    // The run's follower weighs the pass as the reader does.
    SheetReading followed;
    const PassInput input =
        recording::TrackerInputOf(pass.outcome, &pass.graded, nullptr, kDefaultConfidenceBand,
                                  followed, &pass.number, pass.formBlock ? &pass.form : nullptr);
    ASSERT_EQ(input.kind, PassKind::kLocated);
    EXPECT_TRUE(followed.SameMarks(pass.confidence));
    EXPECT_EQ(followed.UncertainQuestions(), pass.confidence.UncertainQuestions());
    EXPECT_EQ(followed.UncertainDigits(), pass.confidence.UncertainDigits());
  }
}

// A template's turned shift: a sheet lying the other way round straightens that much higher, so
// its windows move up by it. Scored with its own form's key, the sheet is read on the moved
// windows too, not on the template's.
TEST_F(SheetReaderRoutes, ATurnedSheetOfAnotherFormIsScoredOnItsMovedWindows) {
  sheetTemplate_.extras.turnedShift = {800, 0};  // rows, columns
  extras_.turnedShift = sheetTemplate_.extras.turnedShift;
  for (QuestionList& list : sheetTemplate_.formLists) list = sheetTemplate_.formLists[0];
  QuestionList& formB = sheetTemplate_.formLists[1];
  for (int i = 0; i < kQuestions; ++i) formB[i].keyMask = 1 << ((i + 1) % 4);
  cv::Mat sheet = Draw({3, 6}, 1, true, {0, -8});
  cv::rotate(sheet, sheet, cv::ROTATE_180);
  const cv::Mat frame = synthetic::AsCameraFrame(Viewed(sheet));
  // Every answer of filled_ is one letter on from form A's key on the rows where i % 3 != 0.
  float formBScore = 0.0f;
  for (int i = 0; i < kQuestions; ++i) formBScore += i % 3 != 0 ? 1.0f : 0.0f;

  SheetReader reader(sheetTemplate_);
  PictureResult graded;
  GradeReadPicture(frame, false, reader, graded);
  ASSERT_EQ(graded.status, SheetStatus::kOk) << graded.outcome.statusText;
  EXPECT_EQ(graded.quarterTurn, 0);
  EXPECT_TRUE(graded.turned);
  EXPECT_EQ(graded.form.form, 1);
  EXPECT_EQ(graded.formScore, FormScore::kFormKey);
  EXPECT_EQ(graded.number.number, "36");
  EXPECT_EQ(MarksOf(graded.graded), std::vector<int>(filled_.begin(), filled_.end()));
  EXPECT_EQ(graded.outcome.scoreText, FormatScore(formBScore));
  // The still picture's entry point reads the same marks, scored with form A's key.
  FrameWorkSet work;
  QuestionList list = sheetTemplate_.questions;
  const StillResult entry = GradeImage(frame, false, work, list, extras_, &sheetTemplate_.cover);
  EXPECT_EQ(MarksOf(entry.graded), MarksOf(graded.graded));
  EXPECT_EQ(entry.outcome.scoreText, FormatScore(kQuestions - formBScore));
}

}  // namespace
}  // namespace quorvel
