// The dimmest paper's level on a straightened sheet, and the doubt it puts on a reading: a sheet
// lit evenly reads as bright paper, one with a shadow over part of it as dim there, and a reading
// on dim paper is uncertain however far its bubbles lie from the fill threshold.
#include "engine/paper_light.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "engine/frame_pipeline.h"
#include "engine/reading_confidence.h"
#include "engine/testing/synthetic_sheet.h"

namespace quorvel {
namespace {

TEST(PaperLight, TheDimmestPaperIsWhereTheShadowFalls) {
  const QuestionList questions = synthetic::MakeQuestions(40, 4, 2);
  const cv::Mat sheet = synthetic::DrawSheet(questions, std::vector<uint32_t>(40, 1));
  struct Case {
    const char* what;
    double shadowLight;  // the light left in the shadow over the right third
    int least, most;     // the level DimmestPaper may give
  };
  for (const Case c : {Case{"evenly lit", 1.0, 250, 255}, Case{"light shadow", 0.8, 200, 208},
                       Case{"deep shadow", 0.35, 85, 93}}) {
    SCOPED_TRACE(c.what);
    cv::Mat lit = sheet.clone();
    cv::Mat right = lit(cv::Rect(lit.cols * 2 / 3, 0, lit.cols - lit.cols * 2 / 3, lit.rows));
    right.convertTo(right, -1, c.shadowLight);
    PaperLightWork work;
    const int level = DimmestPaper(lit, work);
    EXPECT_GE(level, c.least);
    EXPECT_LE(level, c.most);
  }
  PaperLightWork work;
  EXPECT_EQ(DimmestPaper(cv::Mat(), work), 255);
}

TEST(PaperLight, AReadingOnDimPaperIsUncertain) {
  QuestionList graded = synthetic::MakeQuestions(4, 4, 1);
  for (QuestionItem& q : graded) {
    q.bubbles[0].darkCount = q.boxWidth * q.boxHeight;  // plainly filled, the rest plainly empty
    q.markedMask = 1;
  }
  FrameOutcome outcome;
  outcome.located = true;
  struct Case {
    int paper;
    bool uncertain;
  };
  for (const Case c : {Case{255, false}, Case{kDimPaperLevel, false},
                       Case{kDimPaperLevel - 1, true}, Case{60, true}}) {
    outcome.dimmestPaper = c.paper;
    EXPECT_EQ(ReadConfidence(graded, outcome).Uncertain(), c.uncertain) << "paper " << c.paper;
  }
}

// A sheet photographed with a deep shadow over a part of it is read, and the pass says how dim.
TEST(PaperLight, APassGivesTheDimmestPaperOfTheSheetItRead) {
  QuestionList questions = synthetic::MakeQuestions(12, 4, 2);
  cv::Mat sheet = synthetic::DrawSheet(questions, {});
  cv::Mat view = synthetic::ViewSheet(sheet, synthetic::DefaultQuad());
  FrameWorkSet work;
  work.Create(kFrameWidth, kFrameHeight);
  const cv::Mat frame = synthetic::AsCameraFrame(view);
  PrimeStillFrame(frame, work);
  const FrameOutcome bright = ProcessFrame(frame, work, questions);
  ASSERT_TRUE(bright.located);
  EXPECT_GE(bright.dimmestPaper, 240);
  cv::Mat shaded = view.clone();
  cv::Mat half = shaded(cv::Rect(0, 0, shaded.cols / 2, shaded.rows));
  half.convertTo(half, -1, 0.45);
  const cv::Mat shadedFrame = synthetic::AsCameraFrame(shaded);
  PrimeStillFrame(shadedFrame, work);
  const FrameOutcome dim = ProcessFrame(shadedFrame, work, questions);
  ASSERT_TRUE(dim.located);
  EXPECT_LT(dim.dimmestPaper, kDimPaperLevel);
}

}  // namespace
}  // namespace quorvel
