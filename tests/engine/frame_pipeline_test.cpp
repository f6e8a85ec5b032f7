// One pass of the frame pipeline end to end, on sheets drawn, photographed through a known
// perspective and turned by 180 degrees as the camera delivers them.
#include "engine/frame_pipeline.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "engine/engine.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

constexpr int A = 1, B = 2, C = 4, D = 8;

struct Answer {
  int key;
  int filled;
  float full = 2.0f;
  float partial = 1.0f;
};

// Twelve questions of four options, the key and the filled bubbles of each, and the points they
// earn: 2 + 0 + 1 + 2 + 0 + 0 + 2 + 0 + 1 + 2 + 0 + 0.5 = 10.5.
const std::vector<Answer> kAnswers = {
    {A, A},         {B, C},     {A | B, A},
    {A | B, A | B}, {C, 0},     {C | D, B | C | D},
    {D, D},         {0, A},     {A | B | C | D, A | B | C},
    {B, B},         {A, A | B}, {B | D, D, 3.0f, 0.5f},
};
constexpr float kExpectedScore = 10.5f;

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    questions_ = synthetic::MakeQuestions(static_cast<int>(kAnswers.size()), 4, 2);
    std::vector<uint32_t> filled;
    for (size_t i = 0; i < kAnswers.size(); ++i) {
      questions_[i].keyMask = kAnswers[i].key;
      questions_[i].fullScore = kAnswers[i].full;
      questions_[i].partialScore = kAnswers[i].partial;
      filled.push_back(kAnswers[i].filled);
    }
    sheet_ = synthetic::DrawSheet(questions_, filled);
    view_ = synthetic::ViewSheet(sheet_, synthetic::DefaultQuad());
    frame_ = synthetic::AsCameraFrame(view_);
    work_.Create(kFrameWidth, kFrameHeight);
  }
  // Two passes over a still picture: the first compares against the cleared previous frame.
  FrameOutcome Still(const cv::Mat& frame, QuestionList* graded = nullptr) {
    PrimeStillFrame(frame, work_);
    return ProcessFrame(frame, work_, questions_, graded);
  }
  static cv::Mat Shifted(const cv::Mat& view, int dx) {
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, 0);
    cv::Mat out;
    cv::warpAffine(view, out, m, view.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                   cv::Scalar(150));
    return out;
  }

  QuestionList questions_;
  cv::Mat sheet_, view_, frame_;
  FrameWorkSet work_;
};

TEST_F(Pipeline, GradesAStillSheet) {
  QuestionList graded;
  const FrameOutcome first = ProcessFrame(frame_, work_, questions_, &graded);
  EXPECT_EQ(first.statusText, kStatusMoving);  // against the cleared previous frame
  EXPECT_EQ(first.pauseMs, 200);
  EXPECT_TRUE(graded.empty());

  const FrameOutcome out = ProcessFrame(frame_, work_, questions_, &graded);
  EXPECT_EQ(out.statusText, kStatusOk);
  EXPECT_TRUE(out.located);
  EXPECT_GT(out.locateCode, 0);
  EXPECT_EQ(out.score, kExpectedScore);
  EXPECT_EQ(out.scoreText, "10.5");
  EXPECT_EQ(out.pauseMs, 100);
  ASSERT_EQ(graded.size(), kAnswers.size());
  for (size_t i = 0; i < kAnswers.size(); ++i) {
    EXPECT_EQ(graded[i].markedMask, kAnswers[i].filled) << "question " << i + 1;
  }
  // The main list keeps no reading results.
  for (const QuestionItem& q : questions_) {
    EXPECT_EQ(q.markedMask, 0);
    EXPECT_EQ(q.gainedScore, 0.0f);
  }
  // The status text is drawn into the preview picture.
  EXPECT_GT(cv::countNonZero(work_.grayFrame(cv::Rect(50, 30, 50, 20)) == 255), 20);
}

TEST_F(Pipeline, WithoutTheGradedListTheScoreIsTheSame) {
  const FrameOutcome out = Still(frame_);
  EXPECT_EQ(out.statusText, kStatusOk);
  EXPECT_EQ(out.score, kExpectedScore);
}

// The pass is the steps in their fixed order: the previous frame is the unstretched turned
// picture, the raw marks are copied before dilation, the warps use the stretched gray picture,
// and the status text never reaches the straightened picture.
TEST_F(Pipeline, RunsTheStepsInTheirOrder) {
  const FrameOutcome out = Still(frame_);
  ASSERT_EQ(out.statusText, kStatusOk);

  cv::Mat gray;
  cv::cvtColor(frame_, gray, cv::COLOR_BGR2GRAY);
  cv::flip(gray, gray, -1);
  EXPECT_EQ(cv::countNonZero(work_.previousFrame != gray), 0);
  StretchContrast(gray);
  cv::Mat marks(gray.size(), CV_8UC1, cv::Scalar(0));
  DetectDarkMarks(gray, marks);
  EXPECT_EQ(cv::countNonZero(work_.rawMarkImage != marks), 0);
  cv::Mat dilated;
  cv::dilate(marks, dilated, cv::Mat());
  EXPECT_EQ(cv::countNonZero(work_.markImage != dilated), 0);
  LabelMap map;
  const int count = LabelComponents(dilated, map);
  cv::Mat sheetMarks(gray.size(), CV_8UC1, cv::Scalar(0));
  cv::Mat sheetGray(gray.size(), CV_8UC1, cv::Scalar(0));
  EXPECT_EQ(LocateSheet(map, count, marks, sheetMarks, gray, sheetGray), out.locateCode);
  EXPECT_EQ(GradeSheet(sheetMarks, sheetGray, questions_), out.score);
  EXPECT_EQ(cv::countNonZero(work_.sheetMarkImage != sheetMarks), 0);
  EXPECT_EQ(cv::countNonZero(work_.sheetGrayImage != sheetGray), 0);
}

// A printed page at the frame's edge, whose lines make a larger component than the square: the
// locator refuses that component as too close to the bound, and the pass finds the sheet's square
// apart from it, well inside the frame. Only the refused component itself, or a square lying
// mostly over it, keeps the refusal; the exact locator keeps it always.
TEST_F(Pipeline, PrintedPageAtTheEdgeLeavesTheSquareFound) {
  const std::array<cv::Point2f, 4> quad = {cv::Point2f(200, 70), cv::Point2f(610, 80),
                                           cv::Point2f(600, 400), cv::Point2f(210, 390)};
  cv::Mat view = synthetic::ViewSheet(sheet_, quad);
  cv::Mat page = view(cv::Rect(0, 20, 170, 440));
  page.setTo(235);
  for (int y = 4; y < page.rows - 4; y += 9) {
    cv::line(page, {4, y}, {page.cols - 8, y}, cv::Scalar(40), 2);
  }
  cv::line(page, {4, 4}, {4, page.rows - 4}, cv::Scalar(40), 2);
  const cv::Mat frame = synthetic::AsCameraFrame(view);

  QuestionList graded;
  PrimeStillFrame(frame, work_);
  const FrameOutcome out = ProcessFrame(frame, work_, questions_, &graded);
  EXPECT_EQ(out.statusText, kStatusOk);
  EXPECT_EQ(out.straightening, Straightening::kFoundBySearch);
  EXPECT_EQ(out.score, kExpectedScore);

  FrameWorkSet exact;
  exact.Create(kFrameWidth, kFrameHeight);
  exact.locator.exact = true;
  PrimeStillFrame(frame, exact);
  const FrameOutcome refused = ProcessFrame(frame, exact, questions_);
  EXPECT_EQ(refused.statusText, kStatusTooClose);
  EXPECT_EQ(refused.locateCode, kLocateTooCloseToBound);
}

TEST_F(Pipeline, SheetAgainstTheBorderIsTooClose) {
  const FrameOutcome out = Still(synthetic::AsCameraFrame(Shifted(view_, -46)));
  EXPECT_EQ(out.statusText, kStatusTooClose);
  EXPECT_EQ(out.locateCode, kLocateTooCloseToBound);
  EXPECT_FALSE(out.located);
  EXPECT_EQ(out.pauseMs, 200);
  EXPECT_TRUE(out.scoreText.empty());
}

TEST_F(Pipeline, BlankFrameDetectsNothing) {
  const cv::Mat blank(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar::all(150));
  const FrameOutcome out = Still(blank);
  EXPECT_EQ(out.statusText, kStatusNoDetect);
  EXPECT_EQ(out.locateCode, kLocateNoComponent);
}

TEST_F(Pipeline, RoundOutlineIsNoSquare) {
  cv::Mat view(kFrameHeight, kFrameWidth, CV_8UC1, cv::Scalar(200));
  cv::circle(view, {320, 240}, 200, cv::Scalar(0), 4);
  const FrameOutcome out = Still(synthetic::AsCameraFrame(view));
  EXPECT_EQ(out.statusText, kStatusNoSquare);
  EXPECT_EQ(out.locateCode, kLocateNoSquare);
}

TEST_F(Pipeline, ChangingPictureIsMoving) {
  ASSERT_EQ(Still(frame_).statusText, kStatusOk);
  const cv::Mat darker =
      synthetic::AsCameraFrame(synthetic::ViewSheet(sheet_, synthetic::DefaultQuad(), 100));
  const FrameOutcome out = ProcessFrame(darker, work_, questions_);
  EXPECT_EQ(out.statusText, kStatusMoving);
  EXPECT_EQ(out.locateCode, 0);
  EXPECT_EQ(cv::countNonZero(work_.sheetGrayImage), 0);
  EXPECT_EQ(cv::countNonZero(work_.markImage), 0);
  // The same picture again is still.
  EXPECT_EQ(ProcessFrame(darker, work_, questions_).statusText, kStatusOk);
}

TEST_F(Pipeline, EveryPassResetsTheMainList) {
  for (QuestionItem& q : questions_) {
    q.bubbles[0].darkCount = 9;
    q.markedMask = 3;
    q.gainedScore = 1.0f;
  }
  ProcessFrame(frame_, work_, questions_);  // a moving pass
  for (size_t i = 0; i < questions_.size(); ++i) {
    EXPECT_EQ(questions_[i].bubbles[0].darkCount, 0);
    EXPECT_EQ(questions_[i].markedMask, 0);
    EXPECT_EQ(questions_[i].gainedScore, 0.0f);
    EXPECT_EQ(questions_[i].keyMask, kAnswers[i].key);
  }
}

TEST_F(Pipeline, OtherFrameSizesAndOddFramesDoNotBreakThePass) {
  // A frame of another size makes the work set anew.
  cv::Mat half;
  cv::resize(frame_, half, {320, 240}, 0, 0, cv::INTER_AREA);
  ProcessFrame(half, work_, questions_);
  EXPECT_EQ(work_.grayFrame.size(), cv::Size(320, 240));
  EXPECT_EQ(work_.labelMap.width, 320);
  // Frames smaller than every margin, gray and BGRA frames, and frames that cannot be read.
  for (const cv::Mat& f :
       {cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)), cv::Mat(8, 12, CV_8UC3, cv::Scalar::all(90)),
        cv::Mat(15, 15, CV_8UC1, cv::Scalar(0)), cv::Mat(30, 30, CV_8UC4, cv::Scalar::all(9))}) {
    const FrameOutcome out = Still(f);
    EXPECT_FALSE(out.located) << f.size();
    EXPECT_EQ(work_.grayFrame.size(), f.size());
  }
  for (const cv::Mat& f : {cv::Mat(), cv::Mat(20, 20, CV_16UC1, cv::Scalar(0))}) {
    const FrameOutcome out = ProcessFrame(f, work_, questions_);
    EXPECT_EQ(out.statusText, kStatusNoDetect);
    EXPECT_FALSE(out.located);
  }
}

TEST_F(Pipeline, GrayFramesAreTakenAsTheyAre) {
  cv::Mat gray;
  cv::cvtColor(frame_, gray, cv::COLOR_BGR2GRAY);
  EXPECT_EQ(Still(gray).score, kExpectedScore);
}

// With the template's orientation mark, a found square is graded only when the mark shows where
// the template puts it: a sheet held the other way round would have every bubble read in the
// wrong place. Without the mark, every found square is graded as it lies.
TEST_F(Pipeline, TheOrientationMarkDecidesWhetherAFoundSheetIsGraded) {
  const OrientationMark mark = synthetic::MakeOrientationMark();
  cv::Mat marked = sheet_.clone();
  synthetic::DrawOrientationMark(marked, mark);
  cv::Mat turned;
  cv::rotate(marked, turned, cv::ROTATE_180);
  struct Case {
    const char* what;
    cv::Mat sheet;
    const OrientationMark* mark;
    const char* status;
    OrientationFound found;
    bool graded;
  };
  const Case cases[] = {
      {"mark in place", marked, &mark, kStatusOk, OrientationFound::kInPlace, true},
      {"sheet turned", turned, &mark, kStatusUpsideDown, OrientationFound::kTurned, false},
      {"no mark printed", sheet_, &mark, kStatusNoMarkSeen, OrientationFound::kNone, false},
      {"template without the mark, sheet turned", turned, nullptr, kStatusOk,
       OrientationFound::kInPlace, true},
      {"template without the mark, no mark printed", sheet_, nullptr, kStatusOk,
       OrientationFound::kInPlace, true},
  };
  for (const Case& c : cases) {
    const cv::Mat frame =
        synthetic::AsCameraFrame(synthetic::ViewSheet(c.sheet, synthetic::DefaultQuad()));
    PrimeStillFrame(frame, work_);
    QuestionList graded;
    const FrameOutcome out = ProcessFrame(frame, work_, questions_, &graded, c.mark);
    EXPECT_EQ(out.statusText, c.status) << c.what;
    EXPECT_EQ(out.orientation, c.found) << c.what;
    EXPECT_GT(out.locateCode, 0) << c.what;  // the square itself is always found
    EXPECT_EQ(out.located, c.graded) << c.what;
    EXPECT_EQ(out.pauseMs, c.graded ? 100 : 200) << c.what;
    EXPECT_TRUE(synthetic::ShowsStatus(work_.grayFrame, c.status)) << c.what;
    if (!c.graded) {
      EXPECT_EQ(out.score, 0.0f) << c.what;
      EXPECT_TRUE(out.scoreText.empty()) << c.what;
      EXPECT_TRUE(graded.empty()) << c.what;
      EXPECT_FALSE(synthetic::ShowsStatus(work_.grayFrame, kStatusOk)) << c.what;
      continue;
    }
    ASSERT_EQ(graded.size(), kAnswers.size()) << c.what;
    // Right way round every bubble is read where it was filled; turned, none is.
    int readRight = 0;
    for (size_t i = 0; i < kAnswers.size(); ++i) {
      if (graded[i].markedMask == kAnswers[i].filled) ++readRight;
    }
    if (c.sheet.data == turned.data) {
      EXPECT_LT(readRight, static_cast<int>(kAnswers.size()) / 2) << c.what;
    } else {
      EXPECT_EQ(out.score, kExpectedScore) << c.what;
      EXPECT_EQ(readRight, static_cast<int>(kAnswers.size())) << c.what;
    }
  }
}

TEST(FormatScore, MatchesPrintfOneDecimal) {
  for (const float v : {0.0f, 0.05f, 0.15f, 0.25f, 0.35f, 1.5f, 10.5f, 2.45f, 99.95f, -0.0f, -1.25f,
                        123456.7f, 1e-8f}) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.1f", static_cast<double>(v));
    EXPECT_EQ(FormatScore(v), expected) << v;
  }
}

// Needs a locale with a decimal comma: de_DE.UTF-8 (the package locales-all).
TEST(FormatScore, IgnoresTheLocalesDecimalComma) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "the locale de_DE.UTF-8 is missing (install locales-all)";
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 2.5);
  const std::string formatted = FormatScore(2.5f);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_STREQ(printed, "2,5");  // the locale is in force: printf would write a comma
  EXPECT_EQ(formatted, "2.5");
}

}  // namespace
}  // namespace quorvel
