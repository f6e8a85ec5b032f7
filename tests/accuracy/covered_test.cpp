// Covers drawn by the photo simulator over a 20-question sheet: each lies where it was asked to
// (the straightened sheet changes there and not far from it), and the still-picture
// route with the template picture reports the covered sheet as covered, with no score.
#include <gtest/gtest.h>

#include <string>

#include <opencv2/imgproc.hpp>

#include "engine/still_picture.h"
#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/covered_run.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;

// Mean gray difference of two straightened sheets in a 15 x 15 patch around a page point.
double PatchDifference(const cv::Mat& a, const cv::Mat& b, const sheet::SheetLayout& layout,
                       cv::Point2d pageMm) {
  const sheet::PointMm p = layout.ToSheetPixel({pageMm.x, pageMm.y});
  const cv::Rect patch =
      cv::Rect(cvRound(p.x) - 7, cvRound(p.y) - 7, 15, 15) & cv::Rect(0, 0, a.cols, a.rows);
  cv::Mat diff;
  cv::absdiff(a(patch), b(patch), diff);
  return cv::mean(diff)[0];
}

TEST(CoveredSheet, CoversLieWhereAskedAndTheStillRouteCallsThemCovered) {
  const sheet::SheetLayout layout = *sheet::MakeLayout({}, nullptr);
  const sim::PagePicture page = sim::MakePagePicture(layout);
  QuestionList questions = sheet::TemplateQuestions(layout);
  cv::RNG rng(29);
  SampleKey(questions, rng);
  std::vector<int> answers = SampleAnswers(layout, rng);
  answers[0] = 0b0010;  // question 1 marked B: every cover below lies over that bubble
  const TemplateExtras extras = LayoutExtras(layout);
  CoverReference reference;
  ASSERT_TRUE(TemplateCoverReference(layout, questions, extras, reference));
  sim::SheetAnswers sheetAnswers;
  sheetAnswers.marks = answers;
  const sim::PhotoConditions moderate = ModerateConditions();
  const sheet::RectMm& sq = layout.square;
  // A bubble of the first question, and a point near the square's left edge that no cover below
  // reaches.
  const cv::Point2d bubble(layout.questions[0].boxes[1].CenterX(),
                           layout.questions[0].boxes[1].CenterY());
  const cv::Point2d aside(sq.x + 25.0, sq.CenterY());

  struct Case {
    const char* what;
    sim::Cover cover;
  };
  sim::Cover hand;
  hand.kind = sim::CoverKind::kHand;
  hand.atMm = bubble;
  hand.angleDeg = -90.0;  // fingers towards the page's top, the arm off its bottom
  hand.sizeMm = 95.0;
  hand.seed = 3;
  sim::Cover pen;
  pen.kind = sim::CoverKind::kPen;
  pen.atMm = bubble;
  pen.angleDeg = 80.0;  // down the column of first options
  pen.sizeMm = 140.0;
  pen.thicknessMm = 9.0;
  pen.seed = 5;
  sim::Cover paper;
  paper.kind = sim::CoverKind::kPaper;
  paper.atMm = bubble + cv::Point2d(10.0, 25.0);
  paper.angleDeg = 8.0;
  paper.sizeMm = 100.0;
  paper.printed = true;
  paper.seed = 7;
  const Case cases[] = {{"hand", hand}, {"pen", pen}, {"printed sheet of paper", paper}};

  FrameWorkSet work;
  QuestionList list = questions;
  const cv::Mat cleanFrame = sim::SimulatePhoto(page, layout, sheetAnswers, moderate, 31);
  const StillResult clean = GradeImage(cleanFrame, false, work, list, extras, &reference);
  ASSERT_EQ(clean.outcome.statusText, std::string(kStatusOk));
  const cv::Mat cleanSheet = clean.sheet.clone();
  for (const Case& c : cases) {
    sim::PhotoConditions conditions = moderate;
    conditions.covers = {c.cover};
    const cv::Mat frame = sim::SimulatePhoto(page, layout, sheetAnswers, conditions, 31);
    // Straightened without the check, to see where the cover lies on the sheet.
    list = questions;
    const StillResult seen = GradeImage(frame, false, work, list, extras);
    ASSERT_TRUE(seen.outcome.located) << c.what << ": " << seen.outcome.statusText;
    EXPECT_GT(PatchDifference(seen.sheet, cleanSheet, layout, c.cover.atMm), 20.0) << c.what;
    EXPECT_LT(PatchDifference(seen.sheet, cleanSheet, layout, aside), 6.0) << c.what;
    EXPECT_TRUE(HidesMarks(c.cover, layout, questions, answers)) << c.what;

    list = questions;
    const StillResult checked = GradeImage(frame, false, work, list, extras, &reference);
    EXPECT_EQ(checked.outcome.statusText, std::string(kStatusCovered)) << c.what;
    EXPECT_FALSE(checked.outcome.located) << c.what;
    EXPECT_TRUE(checked.graded.empty()) << c.what;
  }
}

}  // namespace
