// A sheet that prints the orientation mark, photographed lying the right way and turned by half a
// turn on the desk: the still-picture route grades the turned sheet as it was printed, the
// camera's pass gives it no score; the same sheet printed without the mark is scored by neither.
#include <gtest/gtest.h>

#include <cmath>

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
  TemplateExtras extras;
  extras.orientationMark = mark;
  extras.turnedShift = sheet::TemplateTurnedShift(marked).value_or(TurnedShift{});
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
    const RouteResult still = StillRoute(frame, questions, answers, extras, work);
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

// The read insets are fitted to a camera that sees the sheet's top edge nearer; a sheet lying the
// other way round shows it its bottom edge there, and its straightened picture sits about a pixel
// higher on the windows unless the template's turned shift moves the windows up with it. Held
// against the marks the straightened pictures show (over a few frames, as a single sheet's pencil
// marks stray by more than that), a steep camera's turned sheets must be read with the windows on
// the marks as well as the right-way ones.
TEST(TurnedSheet, IsReadWithItsWindowsOnItsMarksAsTheRightWayRound) {
  sheet::SheetOptions options;
  options.orientationMark = sheet::OrientationMarkPrint::kPrinted;
  const sheet::SheetLayout layout = *sheet::MakeLayout(options, nullptr);
  TemplateExtras extras;
  extras.orientationMark = sheet::TemplateOrientationMark(layout);
  extras.turnedShift = sheet::TemplateTurnedShift(layout).value_or(TurnedShift{});
  ASSERT_GT(extras.turnedShift.rows, 0);
  const sim::PagePicture page = sim::MakePagePicture(layout);
  FrameWorkSet work;
  cv::Point2d mean[2];  // right way, turned
  constexpr int kFrames = 6;
  for (int seed = 0; seed < kFrames; ++seed) {
    QuestionList questions = sheet::TemplateQuestions(layout);
    cv::RNG rng(100 + seed);
    SampleKey(questions, rng);
    const std::vector<int> answers = SampleAnswers(layout, rng);
    sim::SheetAnswers sheetAnswers;
    sheetAnswers.marks = answers;
    for (int way = 0; way < 2; ++way) {
      sim::PhotoConditions conditions = ModerateConditions();
      conditions.tiltDeg = 32.0;
      conditions.squareWidthPx = 440.0;
      conditions.rotationDeg = rng.uniform(-4.0, 4.0) + (way == 1 ? 180.0 : 0.0);
      const cv::Mat frame = sim::SimulatePhoto(page, layout, sheetAnswers, conditions, 200 + seed);
      const RouteResult still = StillRoute(frame, questions, answers, extras, work);
      ASSERT_TRUE(still.scored) << still.status << " seed " << seed << " way " << way;
      EXPECT_EQ(still.gradedTurned, way == 1);
      mean[way] += still.fillOffset / kFrames;
    }
  }
  // The camera's steepness moves the marks off the windows either way round, the right way down
  // (about +0.6 px at this tilt) and turned up; turned, they must lie no further off.
  EXPECT_LE(std::abs(mean[1].y), std::abs(mean[0].y) + 0.2) << mean[0] << " " << mean[1];
  EXPECT_LE(std::abs(mean[1].x), std::abs(mean[0].x) + 0.2) << mean[0] << " " << mean[1];
}

}  // namespace
