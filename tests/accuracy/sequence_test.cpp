// Reading sessions played frame by frame through the reading pass and the sheet tracker: a short
// scripted session (three sheets, the third laid on top of the second without an empty desk in
// between) records each sheet once with the answers and score it carries, numbered sheets with
// the number filled in on them, and the tally sorts what became of each sheet into the right
// column.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "sheet/sheet_layout.h"
#include "simulator/desk_session.h"
#include "simulator/page/page_picture.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/sequence_run.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;
using sim::StepKind;

constexpr int kQuestions = 40;

sim::SessionStep Step(StepKind kind, double seconds, std::vector<sim::SheetMotion> sheets,
                      double reach = 0.0) {
  sim::SessionStep s;
  s.kind = kind;
  s.seconds = seconds;
  s.sheets = std::move(sheets);
  s.handReach = reach;
  return s;
}

sim::SheetMotion AtRest(int sheet) {
  return {sheet, {}, {}};
}

sim::SheetMotion Moving(int sheet, cv::Point2d from, cv::Point2d to) {
  return {sheet, {from, 0.0}, {to, 0.0}};
}

class ReadingSession : public ::testing::Test {
 protected:
  void SetUp() override { Build(0); }
  // Three sheets of a layout with a number block of idDigits digits (0: none).
  void Build(int idDigits) {
    sheet::SheetOptions options;
    options.questions = kQuestions;
    options.idDigits = idDigits;
    layout_ = *sheet::MakeLayout(options, nullptr);
    page_ = sim::MakePagePicture(layout_);
    questions_ = sheet::TemplateQuestions(layout_);
    cv::RNG keyRng(5);
    SampleKey(questions_, keyRng);

    sim::PhotoConditions& c = session_.camera;
    c.squareWidthPx = 440.0;
    c.tiltDeg = 15.0;
    c.blurSigma = 0.5;
    c.noiseSigma = 2.5;
    c.jpegQuality = 85;
    c.clutter = 5;
    c.deskSeed = 77;
    const double turns[] = {2.0, -3.0, 4.0};
    const cv::Point2d places[] = {{0, 0}, {-20, 5}, {25, -8}};
    cv::RNG rng(21);
    session_.sheets.clear();
    for (int i = 0; i < 3; ++i) {
      sim::SessionSheet s;
      s.answers.marks = SampleAnswers(layout_, rng);
      s.seed = 100 + static_cast<uint64_t>(i);
      sim::PhotoConditions placed = c;
      placed.rotationDeg = turns[i];
      placed.offsetPx = places[i];
      ASSERT_TRUE(sim::FitInFrame(layout_, placed, kFrameMargin));
      s.rotationDeg = placed.rotationDeg;
      s.offsetPx = placed.offsetPx;
      session_.sheets.push_back(s);
    }
  }

  sheet::SheetLayout layout_;
  sim::PagePicture page_;
  QuestionList questions_;
  sim::DeskSession session_;
};

TEST_F(ReadingSession, EverySheetIsRecordedOnceWithItsOwnAnswersAndScore) {
  const cv::Point2d off(30, 340);  // the teacher's side of the desk, out of the picture
  session_.steps = {
      Step(StepKind::kEmpty, 0.6, {}),
      Step(StepKind::kLayDown, 0.8, {Moving(0, off, {0, 0})}, 0.7),
      Step(StepKind::kStill, 1.8, {AtRest(0)}),
      Step(StepKind::kTakeAway, 0.7, {Moving(0, {0, 0}, off)}, 0.7),
      Step(StepKind::kEmpty, 0.8, {}),
      Step(StepKind::kLayDown, 0.8, {Moving(1, off, {0, 0})}, 0.7),
      Step(StepKind::kStill, 1.8, {AtRest(1)}),
      // The third sheet goes straight onto the second.
      Step(StepKind::kLayDown, 0.8, {AtRest(1), Moving(2, off, {0, 0})}, 0.7),
      Step(StepKind::kStill, 1.8, {AtRest(1), AtRest(2)}),
      Step(StepKind::kTakeAway, 0.7, {Moving(1, {0, 0}, off), Moving(2, {0, 0}, off)}, 0.7),
      Step(StepKind::kEmpty, 1.0, {}),
  };
  const SessionResult result = PlaySession(page_, layout_, questions_, session_, 900);

  std::string log;
  for (int s = 0; s < 3; ++s) log += DescribeSheet(session_, result, s);
  // The records as the teacher gets them, against the answers on the sheets.
  ASSERT_EQ(result.recorded.size(), 3u) << log;
  for (size_t s = 0; s < 3; ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1));
    const SheetReading& r = result.recorded[s];
    const std::vector<int>& answers = session_.sheets[s].answers.marks;
    ASSERT_EQ(r.questions.size(), answers.size()) << log;
    for (size_t q = 0; q < answers.size(); ++q) {
      EXPECT_EQ(r.questions[q].markedMask, answers[q]) << "question " << q + 1 << "\n" << log;
    }
    EXPECT_EQ(r.scoreText, FormatScore(AnswersScore(questions_, answers)));
    const SheetFate& f = result.sheets[s];
    EXPECT_EQ(f.records, 1);
    EXPECT_EQ(f.needsLook, 0);
    EXPECT_EQ(f.wrongRecords, 0);
    // Recorded after it came to rest, within the tracker's confirmations and a few passes.
    EXPECT_GE(f.recordPass, f.stillPass);
    EXPECT_LE(f.recordPass - f.stillPass, 6) << log;
  }
  EXPECT_EQ(result.strayRecords, 0);
}

// Two sheets with the same answers but their own student numbers, the second laid on the first:
// the number block is read on every pass, each sheet is recorded once with the number filled in
// on it, and the number alone tells the second sheet from the first.
TEST_F(ReadingSession, NumberedSheetsAreRecordedWithTheirOwnNumbers) {
  Build(8);
  session_.sheets[1].answers.marks = session_.sheets[0].answers.marks;
  session_.sheets[0].answers.number = "20260417";
  session_.sheets[1].answers.number = "20260471";
  const cv::Point2d off(30, 340);
  session_.steps = {
      Step(StepKind::kEmpty, 0.4, {}),
      Step(StepKind::kLayDown, 0.8, {Moving(0, off, {0, 0})}, 0.7),
      Step(StepKind::kStill, 1.6, {AtRest(0)}),
      Step(StepKind::kLayDown, 0.8, {AtRest(0), Moving(1, off, {0, 0})}, 0.7),
      Step(StepKind::kStill, 1.6, {AtRest(0), AtRest(1)}),
  };
  const SessionResult result = PlaySession(page_, layout_, questions_, session_, 1900);
  const std::string log = DescribeSheet(session_, result, 0) + DescribeSheet(session_, result, 1);
  EXPECT_TRUE(result.numbered);
  ASSERT_EQ(result.recorded.size(), 2u) << log;
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1));
    EXPECT_EQ(result.recorded[s].number, session_.sheets[s].answers.number) << log;
    EXPECT_EQ(result.sheets[s].records, 1) << log;
    EXPECT_EQ(result.sheets[s].wrongRecords, 0);
    EXPECT_EQ(result.sheets[s].needsLook, 0);
  }
}

TEST(SequenceTally, EachSheetCountsInTheColumnOfWhatBecameOfIt) {
  struct Case {
    const char* what;
    SheetFate fate;
    int once, missed, doubled, wrong, needsLook;
  };
  const Case cases[] = {
      {"recorded once", {1, 0, 0, 2, 5}, 1, 0, 0, 0, 0},
      {"recorded twice", {2, 0, 0, 2, 5}, 0, 0, 1, 0, 0},
      {"never recorded", {0, 0, 0, 2, -1}, 0, 1, 0, 0, 0},
      {"sent to be looked at", {0, 1, 0, 2, -1}, 0, 0, 0, 0, 1},
      {"looked at, then recorded", {1, 1, 0, 2, 9}, 1, 0, 0, 0, 1},
      {"recorded, and recorded wrong", {1, 0, 1, 2, 5}, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionResult result;
    result.sheets = {c.fate};
    for (int p = 0; p < 10; ++p) result.passes.push_back({0.25 * p, 0, 0, ">ok", false, {}});
    SequenceTally t;
    Count(t, result);
    EXPECT_EQ(t.sheets, 1);
    EXPECT_EQ(t.recordedOnce, c.once);
    EXPECT_EQ(t.missed, c.missed);
    EXPECT_EQ(t.doubled, c.doubled);
    EXPECT_EQ(t.wrong, c.wrong);
    EXPECT_EQ(t.needsLook, c.needsLook);
    if (c.fate.records > 0) {
      ASSERT_EQ(t.stillToRecord.size(), 1u);
      EXPECT_EQ(t.stillToRecord[0], c.fate.recordPass - c.fate.stillPass);
      EXPECT_DOUBLE_EQ(t.stillToRecordSeconds[0], 0.25 * (c.fate.recordPass - c.fate.stillPass));
    }
  }
  // A record made while no sheet lay on the desk is a wrong record of the session.
  SessionResult stray;
  stray.strayRecords = 1;
  SequenceTally t;
  Count(t, stray);
  EXPECT_EQ(t.wrong, 1);
}

}  // namespace
