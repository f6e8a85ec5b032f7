// Grading a still picture must give what the camera's route gives for it: the picture scaled to
// the camera format, turned as the camera sees the sheet when it is upright, primed as its own
// previous frame and passed through the pipeline; with the work set reused from picture to picture.
#include "engine/still_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/testing/synthetic_sheet.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

struct Route {
  FrameOutcome outcome;
  QuestionList graded;
  cv::Mat sheet, preview;
};

// The route spelled out step by step with a fresh work set.
Route CameraRoute(const cv::Mat& picture, bool upright, QuestionList questions) {
  const cv::Size frameSize(kFrameWidth, kFrameHeight);
  cv::Mat frame;
  const bool shrink = picture.cols >= frameSize.width && picture.rows >= frameSize.height;
  cv::resize(picture, frame, frameSize, 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (upright) cv::rotate(frame, frame, cv::ROTATE_180);
  FrameWorkSet work;
  PrimeStillFrame(frame, work);
  Route r;
  r.outcome = ProcessFrame(frame, work, questions, &r.graded);
  r.sheet = work.sheetGrayImage.clone();
  r.preview = work.grayFrame.clone();
  return r;
}

class StillPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    questions_ = synthetic::MakeQuestions(20, 4, 2);
    for (int i = 0; i < 20; ++i) {
      questions_[i].keyMask = 1 << (i % 4);
      questions_[i].fullScore = 1.0f;
      filled_.push_back(i % 3 == 0 ? 1u << (i % 4) : 1u << ((i + 1) % 4));
    }
    view_ =
        synthetic::ViewSheet(synthetic::DrawSheet(questions_, filled_), synthetic::DefaultQuad());
  }
  // The view in colour, each channel with its own noise, so that the gray conversion matters.
  cv::Mat Colour(const cv::Mat& gray) const {
    std::mt19937 rng(3);
    cv::Mat bgr;
    cv::cvtColor(gray, bgr, cv::COLOR_GRAY2BGR);
    for (int y = 0; y < bgr.rows; ++y) {
      for (int x = 0; x < bgr.cols; ++x) {
        for (int c = 0; c < 3; ++c) {
          uchar& v = bgr.at<cv::Vec3b>(y, x)[c];
          v = cv::saturate_cast<uchar>(v + static_cast<int>(rng() % 21) - 10);
        }
      }
    }
    return bgr;
  }
  QuestionList questions_;
  std::vector<uint32_t> filled_;
  cv::Mat view_;
};

TEST_F(StillPicture, GivesWhatTheCameraRouteGives) {
  struct Case {
    const char* name;
    cv::Mat picture;
    bool upright;
  };
  const cv::Mat upright = Colour(view_);
  cv::Mat camera;
  cv::flip(upright, camera, -1);
  cv::Mat big, small, bgra, gray;
  cv::resize(upright, big, {1280, 960}, 0, 0, cv::INTER_LINEAR);
  cv::resize(upright, small, {500, 400}, 0, 0, cv::INTER_AREA);
  cv::cvtColor(upright, bgra, cv::COLOR_BGR2BGRA);
  cv::cvtColor(upright, gray, cv::COLOR_BGR2GRAY);
  const Case cases[] = {{"upright", upright, true},     {"camera frame", camera, false},
                        {"larger", big, true},          {"smaller", small, true},
                        {"BGRA", bgra, true},           {"gray", gray, true},
                        {"gray as camera", gray, false}};
  FrameWorkSet work;  // one for all pictures, as a grading thread keeps it
  for (const Case& c : cases) {
    QuestionList list = questions_;
    const StillResult got = GradeImage(c.picture, c.upright, work, list);
    const Route expected = CameraRoute(c.picture, c.upright, questions_);
    ASSERT_TRUE(got.readable) << c.name;
    EXPECT_EQ(got.outcome.statusText, expected.outcome.statusText) << c.name;
    EXPECT_EQ(got.outcome.locateCode, expected.outcome.locateCode) << c.name;
    EXPECT_EQ(got.outcome.scoreText, expected.outcome.scoreText) << c.name;
    ASSERT_EQ(got.graded.size(), expected.graded.size()) << c.name;
    for (size_t i = 0; i < got.graded.size(); ++i) {
      EXPECT_EQ(got.graded[i].markedMask, expected.graded[i].markedMask) << c.name << " " << i;
    }
    EXPECT_EQ(cv::countNonZero(work.grayFrame != expected.preview), 0) << c.name;
    if (expected.outcome.located) {
      ASSERT_EQ(got.sheet.size(), expected.sheet.size()) << c.name;
      EXPECT_EQ(cv::countNonZero(got.sheet != expected.sheet), 0) << c.name;
    }
  }
}

// The upright sheet is read as "ok" both ways, and a picture without a sheet after a located one
// keeps nothing of it.
TEST_F(StillPicture, ReusedWorkSetCarriesNothingOver) {
  FrameWorkSet work;
  QuestionList list = questions_;
  const StillResult first = GradeImage(Colour(view_), true, work, list);
  ASSERT_TRUE(first.outcome.located);
  const cv::Mat blank(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar::all(150));
  const StillResult second = GradeImage(blank, true, work, list);
  EXPECT_EQ(second.outcome.statusText, kStatusNoDetect);
  EXPECT_TRUE(second.graded.empty());
  EXPECT_TRUE(second.sheet.empty());
  EXPECT_EQ(cv::countNonZero(work.sheetGrayImage), 0);
  EXPECT_EQ(cv::countNonZero(work.sheetMarkImage), 0);
}

// With the template's orientation mark a sheet lying the other way round is graded turned, as it
// was printed; one without the mark is not taken. Without the mark every sheet is graded as it
// lies.
TEST_F(StillPicture, TheOrientationMarkTurnsASheetLyingTheOtherWayRound) {
  constexpr float kScore = 7.0f;  // questions 1, 4, ..., 19 are filled as the key says
  const OrientationMark mark = synthetic::MakeOrientationMark();
  cv::Mat marked = synthetic::DrawSheet(questions_, filled_);
  synthetic::DrawOrientationMark(marked, mark);
  cv::Mat turned;
  cv::rotate(marked, turned, cv::ROTATE_180);
  const cv::Mat plain = synthetic::DrawSheet(questions_, filled_);
  struct Case {
    const char* what;
    cv::Mat sheet;
    bool upright;  // the picture shows the sheet the right way up (else as the camera sees it)
    bool withMark;
    const char* status;
    bool turned;
    bool readRight;
  };
  const Case cases[] = {
      {"mark in place", marked, true, true, kStatusOk, false, true},
      {"mark in place, camera frame", marked, false, true, kStatusOk, false, true},
      {"sheet turned", turned, true, true, kStatusOk, true, true},
      {"sheet turned, camera frame", turned, false, true, kStatusOk, true, true},
      {"no mark printed", plain, true, true, kStatusNoOrientationMark, false, false},
      {"template without the mark, sheet turned", turned, true, false, kStatusOk, false, false},
  };
  FrameWorkSet work;
  for (const Case& c : cases) {
    cv::Mat picture = synthetic::ViewSheet(c.sheet, synthetic::DefaultQuad());
    if (!c.upright) cv::rotate(picture, picture, cv::ROTATE_180);
    QuestionList list = questions_;
    TemplateExtras extras;
    if (c.withMark) extras.orientationMark = mark;
    const StillResult got = GradeImage(picture, c.upright, work, list, extras);
    EXPECT_EQ(got.outcome.statusText, c.status) << c.what;
    EXPECT_EQ(got.turned, c.turned) << c.what;
    const bool located = c.status == std::string(kStatusOk);
    EXPECT_EQ(got.outcome.located, located) << c.what;
    EXPECT_EQ(got.sheet.empty(), !located) << c.what;
    if (!located) {
      EXPECT_TRUE(got.outcome.scoreText.empty()) << c.what;
      EXPECT_TRUE(got.graded.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(got.graded.size(), questions_.size()) << c.what;
    bool allRight = true;
    for (size_t i = 0; i < filled_.size(); ++i) {
      allRight = allRight && got.graded[i].markedMask == static_cast<int>(filled_[i]);
    }
    EXPECT_EQ(allRight, c.readRight) << c.what;
    if (c.readRight) {
      EXPECT_EQ(got.outcome.score, kScore) << c.what;
    }
  }
}

TEST_F(StillPicture, ReadsTheFormFromItsBlock) {
  // Three form bubbles right of the questions, drawn as one more question so that a filled form
  // is a dot like a filled answer.
  QuestionList drawn = synthetic::MakeQuestions(1, 3, 1);
  drawn[0].name = "version juanxing";
  for (int f = 0; f < 3; ++f) drawn[0].bubbles[static_cast<size_t>(f)] = {480 + 30 * f, 236, 0};
  const FormBlock block{drawn[0].name, drawn[0].boxHeight, drawn[0].boxWidth, drawn[0].bubbles};
  const OrientationMark mark = synthetic::MakeOrientationMark();
  const struct {
    const char* what;
    uint32_t filled;  // form bubbles filled, bit f for form f
    bool turned;      // the sheet lies the other way round (graded turned by its mark)
    FormMark mark;
    int form;
  } cases[] = {
      {"form A", 0b001, false, FormMark::kForm, 0},
      {"form C", 0b100, false, FormMark::kForm, 2},
      {"form B, sheet turned", 0b010, true, FormMark::kForm, 1},
      {"no form", 0, false, FormMark::kBlank, -1},
      {"two forms", 0b011, false, FormMark::kSeveral, -1},
  };
  FrameWorkSet work;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QuestionList all = questions_;
    all.push_back(drawn[0]);
    std::vector<uint32_t> filled = filled_;
    filled.push_back(c.filled);
    cv::Mat sheet = synthetic::DrawSheet(all, filled);
    synthetic::DrawOrientationMark(sheet, mark);
    if (c.turned) cv::rotate(sheet, sheet, cv::ROTATE_180);
    TemplateExtras extras;
    extras.formBlock = block;
    extras.orientationMark = mark;
    QuestionList list = questions_;
    const StillResult got =
        GradeImage(synthetic::ViewSheet(sheet, synthetic::DefaultQuad()), true, work, list, extras);
    ASSERT_TRUE(got.outcome.located) << got.outcome.statusText;
    EXPECT_EQ(got.turned, c.turned);
    EXPECT_EQ(got.form.mark, c.mark);
    EXPECT_EQ(got.form.form, c.form);
    EXPECT_EQ(got.form.filledMask, static_cast<int32_t>(c.filled));
    EXPECT_EQ(FormNeedsLook(got.form), c.mark != FormMark::kForm);
    ASSERT_TRUE(got.formBlock);
    // The filled form bubbles are boxed on the sheet the grader shows, and only they: the same
    // picture graded without the block differs there alone.
    TemplateExtras without = extras;
    without.formBlock.reset();
    FrameWorkSet otherWork;
    QuestionList otherList = questions_;
    const cv::Mat unboxed = GradeImage(synthetic::ViewSheet(sheet, synthetic::DefaultQuad()), true,
                                       otherWork, otherList, without)
                                .sheet;
    ASSERT_FALSE(unboxed.empty());
    for (int f = 0; f < 3; ++f) {
      const BubbleSpot& b = got.formBlock->bubbles[static_cast<size_t>(f)];
      const cv::Rect box(b.x - 2, b.y - 2, block.boxWidth + 4, block.boxHeight + 4);
      const bool boxed = cv::norm(got.sheet(box), unboxed(box), cv::NORM_INF) > 0;
      EXPECT_EQ(boxed, (c.filled >> f & 1) != 0) << "form " << f;
    }
    // The questions read as without a form block.
    ASSERT_EQ(got.graded.size(), questions_.size());
    for (size_t i = 0; i < filled_.size(); ++i) {
      EXPECT_EQ(got.graded[i].markedMask, static_cast<int>(filled_[i])) << i;
    }
  }
  // Without a form block in the template nothing is read, though the sheet shows a form.
  QuestionList list = questions_;
  QuestionList all = questions_;
  all.push_back(drawn[0]);
  std::vector<uint32_t> filled = filled_;
  filled.push_back(0b001);
  const StillResult plain =
      GradeImage(synthetic::ViewSheet(synthetic::DrawSheet(all, filled), synthetic::DefaultQuad()),
                 true, work, list, TemplateExtras{});
  ASSERT_TRUE(plain.outcome.located);
  EXPECT_EQ(plain.form.mark, FormMark::kBlank);
  EXPECT_EQ(plain.form.filledMask, 0);
  EXPECT_FALSE(plain.formBlock);
}

TEST_F(StillPicture, RefusesPicturesThatAreNotEightBit) {
  FrameWorkSet work;
  QuestionList list = questions_;
  EXPECT_FALSE(GradeImage(cv::Mat(), true, work, list).readable);
  EXPECT_FALSE(
      GradeImage(cv::Mat(480, 640, CV_16UC3, cv::Scalar::all(0)), true, work, list).readable);
}

// The drawn sheet as a photo shows it: lying turned counter-clockwise by `turn` degrees (so that
// the picture must be turned clockwise by as much to show it upright), in the middle of a
// picture of 3 : 4 (portrait) or 4 : 3 (landscape) on the desk's gray, enlarged to a photo's size.
cv::Mat Photograph(const cv::Mat& upright, int turn, bool portrait) {
  cv::Mat lying;
  switch (turn) {
    case 90:
      cv::rotate(upright, lying, cv::ROTATE_90_COUNTERCLOCKWISE);
      break;
    case 180:
      cv::rotate(upright, lying, cv::ROTATE_180);
      break;
    case 270:
      cv::rotate(upright, lying, cv::ROTATE_90_CLOCKWISE);
      break;
    default:
      lying = upright;
      break;
  }
  const int side = std::max(lying.cols, lying.rows);
  const cv::Size canvas = portrait ? cv::Size(side * 3 / 4, side) : cv::Size(side, side * 3 / 4);
  cv::Mat picture(std::max(canvas.height, lying.rows), std::max(canvas.width, lying.cols),
                  lying.type(), cv::Scalar::all(150));
  lying.copyTo(picture(cv::Rect((picture.cols - lying.cols) / 2, (picture.rows - lying.rows) / 2,
                                lying.cols, lying.rows)));
  cv::Mat photo;
  cv::resize(picture, photo, portrait ? cv::Size(1200, 1600) : cv::Size(1600, 1200), 0, 0,
             cv::INTER_LINEAR);
  return photo;
}

// A sheet printed with the orientation mark, photographed every way round in portrait and
// landscape pictures, and the same sheet without its mark.
class StillPictureTurns : public StillPicture {
 protected:
  void SetUp() override {
    StillPicture::SetUp();
    for (int i = 0; i < 20; ++i) {
      filled_.push_back(i % 3 == 0 ? 1u << (i % 4) : 1u << ((i + 1) % 4));
    }
    cv::Mat sheet = synthetic::DrawSheet(questions_, filled_);
    const cv::Mat unmarked = sheet.clone();
    extras_.orientationMark = synthetic::MakeOrientationMark();
    synthetic::DrawOrientationMark(sheet, *extras_.orientationMark);
    marked_ = Colour(synthetic::ViewSheet(sheet, synthetic::DefaultQuad()));
    unmarked_ = Colour(synthetic::ViewSheet(unmarked, synthetic::DefaultQuad()));
  }
  std::vector<uint32_t> filled_;
  TemplateExtras extras_;
  cv::Mat marked_, unmarked_;
};

constexpr int kTurns[] = {0, 90, 180, 270};

TEST_F(StillPictureTurns, AMarkedSheetIsGradedInTheTurnItLies) {
  FrameWorkSet work;  // one for all pictures, as a grading thread keeps it
  for (const bool portrait : {true, false}) {
    for (const int turn : kTurns) {
      const std::string name =
          std::to_string(turn) + " degrees, " + (portrait ? "portrait" : "landscape");
      const cv::Mat photo = Photograph(marked_, turn, portrait);
      QuestionList list = questions_;
      const StillResult got = GradeImageAnyTurn(photo, true, work, list, extras_);
      ASSERT_TRUE(got.outcome.located) << name << ": " << got.outcome.statusText;
      EXPECT_EQ(TurnDegrees(got), turn) << name;
      EXPECT_EQ(got.quarterTurn, turn % 180 == 0 ? 0 : turn) << name;
      // Seven questions hold their key (one point each); every bubble reads as it was filled.
      EXPECT_EQ(got.outcome.scoreText, "7.0") << name;
      ASSERT_EQ(got.graded.size(), filled_.size()) << name;
      for (size_t i = 0; i < filled_.size(); ++i) {
        EXPECT_EQ(got.graded[i].markedMask, filled_[i]) << name << " question " << i + 1;
      }
      // The square, measured in the picture graded turned, lies landscape as printed.
      EXPECT_GT(got.squareInPicture.width, got.squareInPicture.height) << name;
      if (turn % 180 == 0) {
        // A sheet lying as printed or upside down is what GradeImage grades, as it grades it.
        QuestionList again = questions_;
        FrameWorkSet fresh;
        const StillResult straight = GradeImage(photo, true, fresh, again, extras_);
        EXPECT_EQ(got.outcome.scoreText, straight.outcome.scoreText) << name;
        EXPECT_EQ(got.turned, straight.turned) << name;
        EXPECT_EQ(got.squareInPicture, straight.squareInPicture) << name;
        EXPECT_EQ(cv::countNonZero(got.sheet != straight.sheet), 0) << name;
      }
    }
  }
}

// Without the mark the sheet is taken as it lies: a quarter turn is not tried, and a sheet
// standing on its side is left to the caller (which names it, not grading it). With the mark
// in the template but not on the sheet, no turn finds the sheet.
TEST_F(StillPictureTurns, WithoutTheMarkNoQuarterTurnIsTaken) {
  FrameWorkSet work;
  for (const bool portrait : {true, false}) {
    for (const int turn : kTurns) {
      const std::string name =
          std::to_string(turn) + " degrees, " + (portrait ? "portrait" : "landscape");
      QuestionList list = questions_;
      const StillResult plain = GradeImageAnyTurn(Photograph(marked_, turn, portrait), true, work,
                                                  list, TemplateExtras{});
      EXPECT_EQ(plain.quarterTurn, 0) << name;
      if (turn % 180 != 0) {
        EXPECT_FALSE(plain.outcome.located &&
                     plain.squareInPicture.width >= plain.squareInPicture.height)
            << name << ": a sheet on its side must not be read as lying landscape";
      }
      const StillResult unmarked =
          GradeImageAnyTurn(Photograph(unmarked_, turn, portrait), true, work, list, extras_);
      EXPECT_FALSE(unmarked.outcome.located) << name;
      EXPECT_EQ(unmarked.outcome.statusText, kStatusNoOrientationMark) << name;
      EXPECT_TRUE(unmarked.graded.empty()) << name;
      EXPECT_EQ(unmarked.quarterTurn, 0) << name;
      EXPECT_FALSE(unmarked.turned) << name;
    }
  }
}

}  // namespace
}  // namespace quorvel
