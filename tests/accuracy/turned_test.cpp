// A sheet that prints the orientation mark, photographed lying the right way and turned by half a
// turn on the desk: the still-picture route grades the turned sheet as it was printed, the
// camera's pass gives it no score; the same sheet printed without the mark is scored by neither.
#include <gtest/gtest.h>

#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/turned_run.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;

TEST(TurnedSheet, StillPicturesGradeItTurnedCameraPassesGiveNoScore) {
  sheet::SheetOptions options;
  options.orientationMark = sheet::OrientationMarkPrint::kPrinted;
  const sheet::SheetLayout marked = *sheet::MakeLayout(options, nullptr);
  options.orientationMark = sheet::OrientationMarkPrint::kNone;
  const sheet::SheetLayout plain = *sheet::MakeLayout(options, nullptr);
  const std::optional<OrientationMark> mark = sheet::TemplateOrientationMark(marked);
  ASSERT_TRUE(mark);
  QuestionList questions = sheet::TemplateQuestions(marked);
  cv::RNG rng(17);
  SampleKey(questions, rng);
  const std::vector<int> answers = SampleAnswers(marked, rng);
  sim::SheetAnswers sheetAnswers;
  sheetAnswers.marks = answers;
  const sim::PhotoConditions moderate = ModerateConditions();

  struct Case {
    const char* what;
    const sheet::SheetLayout* layout;
    const sim::PagePicture* page;
    double turn;
    const char* stillStatus;
    bool gradedTurned;
    const char* cameraStatus;
  };
  const sim::PagePicture markedPage = sim::MakePagePicture(marked);
  const sim::PagePicture plainPage = sim::MakePagePicture(plain);
  const Case cases[] = {
      {"right way", &marked, &markedPage, 0.0, kStatusOk, false, kStatusOk},
      {"turned", &marked, &markedPage, 180.0, kStatusOk, true, kStatusUpsideDown},
      {"printed without the mark", &plain, &plainPage, 0.0, "no orientation mark", false,
       kStatusNoMarkSeen},
  };
  FrameWorkSet work;
  for (const Case& c : cases) {
    sim::PhotoConditions conditions = moderate;
    conditions.rotationDeg += c.turn;
    const cv::Mat frame = sim::SimulatePhoto(*c.page, *c.layout, sheetAnswers, conditions, 23);
    const RouteResult still = StillRoute(frame, questions, answers, *mark, work);
    EXPECT_EQ(still.status, c.stillStatus) << c.what;
    EXPECT_EQ(still.gradedTurned, c.gradedTurned) << c.what;
    const bool stillScored = still.status == std::string(kStatusOk);
    EXPECT_EQ(still.scored, stillScored) << c.what;
    EXPECT_EQ(still.readRight, stillScored) << c.what;
    const RouteResult camera = CameraRoute(frame, questions, answers, *mark, work);
    EXPECT_EQ(camera.status, c.cameraStatus) << c.what;
    const bool cameraScored = camera.status == std::string(kStatusOk);
    EXPECT_EQ(camera.scored, cameraScored) << c.what;
    EXPECT_EQ(camera.readRight, cameraScored) << c.what;
  }
}

}  // namespace
