// The follower on real passes of the engine over drawn camera frames: a sheet laid down is
// reported once after the passes agree, a sheet with a half-filled bubble waits for a look, and
// an empty desk sends the sheet away.
#include "recording/run_follower.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "engine/testing/synthetic_sheet.h"
#include "template/answer_letters.h"

namespace quorvel::recording {
namespace {

constexpr uchar kDesk = 150;

class RunFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    questions_ = synthetic::MakeQuestions(10, 4, 2);
    for (QuestionItem& q : questions_) {
      q.keyMask = 0b0001;
      q.fullScore = 1.0f;
    }
  }

  cv::Mat Frame(const cv::Mat& sheet) const {
    return synthetic::AsCameraFrame(synthetic::ViewSheet(sheet, synthetic::DefaultQuad(), kDesk));
  }
  cv::Mat SheetFrame(const std::vector<uint32_t>& filled) const {
    return Frame(synthetic::DrawSheet(questions_, filled));
  }
  cv::Mat EmptyDesk() const {
    return synthetic::AsCameraFrame(cv::Mat(kFrameHeight, kFrameWidth, CV_8UC1, cv::Scalar(kDesk)));
  }

  // One pass of the engine over the frame, as the reading session runs it, fed to the follower.
  std::vector<TrackerEvent> Pass(const cv::Mat& frame) {
    const FrameOutcome outcome = ProcessFrame(frame, work_, questions_, &graded_);
    return follower_.OnPass(outcome, outcome.located ? &graded_ : nullptr,
                            outcome.located ? &work_.sheetGrayImage : nullptr);
  }

  // Passes over the frames in turn; every event they give, in order.
  std::vector<TrackerEvent> Passes(const std::vector<cv::Mat>& frames) {
    std::vector<TrackerEvent> all;
    for (const cv::Mat& f : frames) {
      for (TrackerEvent& e : Pass(f)) all.push_back(std::move(e));
    }
    return all;
  }

  static std::string Letters(const SheetReading& reading) {
    std::string text;
    for (const QuestionReading& q : reading.questions) text += MaskToLettersOrDash(q.markedMask);
    return text;
  }

  QuestionList questions_;
  QuestionList graded_;
  FrameWorkSet work_;
  RunFollower follower_;
};

TEST_F(RunFollowerTest, SheetLaidDownIsConfirmedOnceAndGoesWithTheEmptyDesk) {
  const cv::Mat desk = EmptyDesk();
  const cv::Mat first = SheetFrame({0b0001, 0b0010, 0b0001, 0, 0b0100});
  const cv::Mat second = SheetFrame({0b0001, 0b0001, 0b0001, 0b0001});

  // Motion is judged on the frame's border, which the sheet leaves alone: each of these passes
  // locates it, and only the third in a row confirms it.
  auto events = Passes({desk, first, first});
  EXPECT_TRUE(events.empty());
  events = Passes({first});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TrackerEventKind::kSheetConfirmed);
  EXPECT_EQ(Letters(events[0].reading), "ABA-C-----");
  EXPECT_EQ(events[0].reading.scoreText, "2.0");
  ASSERT_FALSE(events[0].sheetPicture.empty());
  EXPECT_EQ(events[0].sheetPicture.size(), cv::Size(kFrameWidth, kFrameHeight));

  // However long it stays, it is not reported again.
  EXPECT_TRUE(Passes({first, first, first, first, first, first}).empty());

  events = Passes({desk, desk, desk, desk, desk, desk});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TrackerEventKind::kSheetGone);

  events = Passes({second, second, second, second});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TrackerEventKind::kSheetConfirmed);
  EXPECT_EQ(Letters(events[0].reading), "AAAA------");
  EXPECT_EQ(events[0].reading.scoreText, "4.0");
}

TEST_F(RunFollowerTest, HalfFilledBubbleWaitsForALookUntilTheTeacherConfirms) {
  cv::Mat sheet = synthetic::DrawSheet(questions_, {0b0001, 0b0001, 0b0001});
  // Question 3's option B half filled: about as many dark pixels as the fill threshold.
  const BubbleSpot& b = questions_[2].bubbles[1];
  cv::rectangle(sheet, cv::Rect(b.x, b.y, questions_[2].boxWidth, questions_[2].boxHeight / 2),
                cv::Scalar(0), cv::FILLED);
  const cv::Mat frame = Frame(sheet);

  // Read the same way in doubt on every pass: it waits for a look at the fourth.
  EXPECT_TRUE(Passes({EmptyDesk(), frame, frame, frame}).empty());
  const auto events = Passes({frame});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TrackerEventKind::kNeedsLook);
  EXPECT_EQ(events[0].questions, std::vector<int>{2});

  const auto confirmed = follower_.ConfirmPending();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->kind, TrackerEventKind::kSheetConfirmed);
  EXPECT_EQ(confirmed->reading.questions[0].markedMask, 0b0001);
  EXPECT_FALSE(follower_.ConfirmPending());
}

// A hand over the sheet leaves the square whole and reads as a sheet with empty bubbles under it.
// Followed with the template picture, such a sheet is never recorded silently: its passes are in
// doubt, and it waits for a look; a clean sheet is still recorded as before.
TEST_F(RunFollowerTest, ACoveredSheetWaitsForALookWithTheTemplatePicture) {
  const std::vector<uint32_t> filled = {0b0001, 0b0010, 0b0001};
  cv::Mat hand = synthetic::DrawSheet(questions_, filled);
  cv::ellipse(hand, cv::Point(420, 300), cv::Size(130, 80), 20, 0, 360, cv::Scalar(140), cv::FILLED,
              cv::LINE_AA);
  const cv::Mat covered = Frame(hand);
  const cv::Mat clean = SheetFrame(filled);

  // Without the template picture the covered sheet is recorded as it reads.
  auto events = Passes({EmptyDesk(), covered, covered, covered});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TrackerEventKind::kSheetConfirmed);

  follower_ = RunFollower();
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(synthetic::DrawSheet(questions_, {}), questions_, {},
                                    cv::Size(kFrameWidth, kFrameHeight), reference));
  follower_.SetCoverReference(std::move(reference));
  events = Passes({EmptyDesk(), covered, covered, covered, covered});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TrackerEventKind::kNeedsLook);
  EXPECT_TRUE(events[0].reading.covered);

  events = Passes({EmptyDesk(), EmptyDesk(), EmptyDesk(), EmptyDesk(), EmptyDesk(), EmptyDesk(),
                   clean, clean, clean, clean});
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, TrackerEventKind::kSheetConfirmed);
  EXPECT_FALSE(events.back().reading.covered);
}

// With a form block, a sheet is recorded with its form only when one form bubble is plainly
// filled: none or two, and it waits for a look, since its score would come from a guessed key.
TEST_F(RunFollowerTest, ASheetWhoseFormIsNotPlainlyOneWaitsForALook) {
  QuestionList formBubbles = synthetic::MakeQuestions(1, 3, 1);
  for (int f = 0; f < 3; ++f)
    formBubbles[0].bubbles[static_cast<size_t>(f)] = {480 + 30 * f, 236, 0};
  const FormBlock block{"version juanxing", formBubbles[0].boxHeight, formBubbles[0].boxWidth,
                        formBubbles[0].bubbles};
  const struct {
    const char* what;
    uint32_t filled;
    TrackerEventKind kind;
    FormMark mark;
    int form;
  } cases[] = {
      {"form B", 0b010, TrackerEventKind::kSheetConfirmed, FormMark::kForm, 1},
      {"no form", 0, TrackerEventKind::kNeedsLook, FormMark::kBlank, -1},
      {"forms A and C", 0b101, TrackerEventKind::kNeedsLook, FormMark::kSeveral, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    follower_ = RunFollower();
    QuestionList all = questions_;
    all.push_back(formBubbles[0]);
    const cv::Mat frame =
        Frame(synthetic::DrawSheet(all, {0b0001, 0b0010, 0, 0, 0, 0, 0, 0, 0, 0, c.filled}));
    std::vector<TrackerEvent> events;
    for (const cv::Mat& f : {EmptyDesk(), frame, frame, frame, frame}) {
      const FrameOutcome outcome = ProcessFrame(f, work_, questions_, &graded_);
      FormReading form;
      if (outcome.located) {
        ReadSheetForm(work_.sheetMarkImage, block, FormFillThreshold(questions_, block),
                      kDefaultConfidenceBand, form);
      }
      for (TrackerEvent& e :
           follower_.OnPass(outcome, outcome.located ? &graded_ : nullptr,
                            outcome.located ? &work_.sheetGrayImage : nullptr, nullptr, nullptr,
                            outcome.located ? &form : nullptr)) {
        events.push_back(std::move(e));
      }
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_TRUE(events[0].reading.hasForm);
    EXPECT_EQ(events[0].reading.form.mark, c.mark);
    EXPECT_EQ(events[0].reading.form.form, c.form);
    EXPECT_EQ(Letters(events[0].reading), "AB--------");
    // No question is in doubt: the form alone holds the sheet back.
    EXPECT_TRUE(events[0].questions.empty());
  }
}

struct InputCase {
  const char* name;
  const char* status;
  bool located;
  bool graded;
  PassKind kind;
};

class TrackerInputTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(TrackerInputTest, SaysWhatThePassWas) {
  const InputCase& c = GetParam();
  FrameOutcome outcome;
  outcome.statusText = c.status;
  outcome.located = c.located;
  outcome.scoreText = "1.0";
  QuestionList graded = synthetic::MakeQuestions(2, 4, 1);
  graded[0].markedMask = 0b0100;
  SheetReading reading;
  const cv::Mat picture(4, 4, CV_8UC1);
  NumberReading number;
  number.status = NumberStatus::kRead;
  number.number = "402";
  number.digitsUncertain = {false, true, false};
  const PassInput input = TrackerInputOf(outcome, c.graded ? &graded : nullptr, &picture,
                                         kDefaultConfidenceBand, reading, &number);
  EXPECT_EQ(input.kind, c.kind);
  if (c.kind == PassKind::kLocated) {
    ASSERT_EQ(input.reading, &reading);
    EXPECT_EQ(reading.questions.size(), 2u);
    EXPECT_EQ(reading.questions[0].markedMask, 0b0100);
    EXPECT_EQ(reading.scoreText, "1.0");
    EXPECT_EQ(reading.number, "402");
    EXPECT_EQ(reading.digitsUncertain, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(reading.Uncertain());
    EXPECT_EQ(input.sheetPicture, &picture);
  } else {
    EXPECT_EQ(input.reading, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackerInputTest,
    ::testing::Values(
        InputCase{"Located", kStatusOk, true, true, PassKind::kLocated},
        InputCase{"LocatedWithoutList", kStatusOk, true, false, PassKind::kNotLocated},
        InputCase{"Moving", kStatusMoving, false, false, PassKind::kMoving},
        InputCase{"NoSquare", kStatusNoSquare, false, false, PassKind::kNotLocated},
        InputCase{"TooClose", kStatusTooClose, false, false, PassKind::kNotLocated},
        InputCase{"NoDetect", kStatusNoDetect, false, false, PassKind::kNotLocated},
        InputCase{"UpsideDown", kStatusUpsideDown, false, false, PassKind::kNotLocated},
        InputCase{"NoMarkSeen", kStatusNoMarkSeen, false, false, PassKind::kNotLocated}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::recording
