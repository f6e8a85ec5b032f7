// Sheets made by the quorvel-sheet program, photographed by the simulator under moderate
// conditions, are graded exactly right by the reader; a blank sheet scores 0.0 and a desk
// without a sheet shows no score.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/engine.h"
#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "template/answer_key.h"
#include "template/answer_key_text.h"
#include "template/answer_letters.h"
#include "template/frame_size.h"
#include "template/template_file.h"
#include "tests/template/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

using test_support::ProgramRun;
using test_support::RunProgram;

sim::PhotoConditions Moderate(cv::RNG& rng) {
  sim::PhotoConditions c;
  c.squareWidthPx = rng.uniform(460.0, 560.0);
  c.tiltDeg = rng.uniform(10.0, 25.0);
  c.rotationDeg = rng.uniform(-4.0, 4.0);
  c.blurSigma = 0.5;
  c.noiseSigma = 3.0;
  c.jpegQuality = 85;
  c.clutter = 6;
  c.offsetPx = {rng.uniform(-60.0, 60.0), rng.uniform(-40.0, 40.0)};
  return c;
}

// A student's answers, from a seed: mostly one option, some none, some two.
std::vector<int> Answers(int questions, int options, cv::RNG& rng) {
  std::vector<int> marks;
  for (int i = 0; i < questions; ++i) {
    const double u = rng.uniform(0.0, 1.0);
    int mask = u < 0.1 ? 0 : 1 << rng.uniform(0, options);
    if (u > 0.85) mask |= 1 << rng.uniform(0, options);
    marks.push_back(mask);
  }
  return marks;
}

struct PhotoCase {
  int questions;
  int options;
  const char* key;  // the answer list handed to quorvel-sheet; null: a pattern
  uint64_t seed;
};

struct Graded {
  FrameOutcome outcome;
  QuestionList list;
};

Graded GradeStill(const cv::Mat& frame, QuestionList questions) {
  FrameWorkSet work;
  work.Create(frame.cols, frame.rows);
  PrimeStillFrame(frame, work);
  Graded g;
  g.outcome = ProcessFrame(frame, work, questions, &g.list);
  return g;
}

class SheetPhoto : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel_sheet_photo_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

std::vector<std::string> SplitAt(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

TEST_F(SheetPhoto, SheetsOfSeveralSizesAreGradedExactlyThroughTheBatchGrader) {
  const PhotoCase cases[] = {
      {12, 2, "ABBAABBABAAB", 11},
      {40, 3, "ABCCBAABCCBAABCCBAABCCBAABCCBAABCCBAABCA", 12},
      {100, 4, nullptr, 13},
  };
  for (const PhotoCase& pc : cases) {
    SCOPED_TRACE(std::to_string(pc.questions) + " x " + std::to_string(pc.options));
    std::string key;
    if (pc.key) {
      key = pc.key;
    } else {
      for (int i = 0; i < pc.questions; ++i) key += OptionLetter((i * 7) % pc.options);
    }
    const std::string base = (dir_ / ("s" + std::to_string(pc.questions))).string();
    const ProgramRun made =
        RunProgram(std::string(QUORVEL_SHEET_TOOL) + " -n " + std::to_string(pc.questions) +
                   " -k " + std::to_string(pc.options) + " -o " + base + " --answers " + key +
                   " --points 2,1 --key-out " + base + ".key");
    ASSERT_EQ(made.code, 0) << made.out;
    for (const char* ext : {".pdf", ".png", ".jpg", ".jpg.dat", ".key"}) {
      EXPECT_TRUE(fs::exists(base + ext)) << ext;
    }

    // The expected score: the template as the program wrote it, with the key it was given.
    QuestionList questions;
    ASSERT_EQ(ReadTemplateFile(questions, base + ".jpg.dat", kQuestionKeyword), 1);
    ASSERT_EQ(questions.size(), static_cast<size_t>(pc.questions));
    std::vector<int> keyMasks;
    ASSERT_TRUE(ParseAnswerList(key, pc.questions, pc.options, keyMasks, nullptr));

    // The printed page is the program's 300 dpi picture, and the boxes are filled where it
    // shows them; the layout only says which box is which.
    sheet::SheetOptions so;
    so.questions = pc.questions;
    so.options = pc.options;
    const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(so, nullptr);
    ASSERT_TRUE(layout);
    const cv::Mat png = cv::imread(base + ".png", cv::IMREAD_COLOR);
    ASSERT_FALSE(png.empty());
    const sim::PagePicture page = sim::PagePictureFrom(png, 300.0 / 25.4, *layout);

    cv::RNG rng(pc.seed);
    sim::SheetAnswers answers;
    answers.marks = Answers(pc.questions, pc.options, rng);
    sim::SheetAnswers blank;
    blank.marks.assign(pc.questions, 0);
    float expected = 0.0f;
    for (size_t i = 0; i < questions.size(); ++i) {
      QuestionItem q = questions[i];
      q.keyMask = keyMasks[i];
      q.fullScore = 2.0f;
      q.partialScore = 1.0f;
      q.markedMask = answers.marks[i];
      expected += ScoreQuestion(q);
    }
    ASSERT_GT(expected, 0.0f);

    // Camera frames, saved losslessly: the simulator has already compressed them.
    const std::string filled = base + "-filled.png";
    const std::string empty = base + "-blank.png";
    for (const auto& [file, marks, seed] :
         {std::tuple{filled, answers, pc.seed}, std::tuple{empty, blank, pc.seed + 1}}) {
      sim::PhotoConditions c = Moderate(rng);
      sim::FitInFrame(*layout, c, 14.0);
      ASSERT_TRUE(cv::imwrite(file, sim::SimulatePhoto(page, *layout, marks, c, seed)));
    }
    const ProgramRun graded =
        RunProgram(std::string(QUORVEL_GRADE_TOOL) + " --template " + base + ".jpg.dat --key " +
                   base + ".key --as-camera --no-progress " + filled + " " + empty);
    ASSERT_EQ(graded.code, 0) << graded.out;
    const std::vector<std::string> lines = SplitAt(graded.out, '\n');
    ASSERT_GE(lines.size(), 2u) << graded.out;

    // file, status, score, letters read per question
    const std::vector<std::string> first = SplitAt(lines[0], '\t');
    ASSERT_EQ(first.size(), 4u) << lines[0];
    EXPECT_EQ(first[1], kStatusOk);
    EXPECT_EQ(first[2], FormatScore(expected));
    std::string letters;
    for (size_t i = 0; i < answers.marks.size(); ++i) {
      if (i > 0) letters += ' ';
      letters += MaskToLettersOrDash(answers.marks[i]);
    }
    EXPECT_EQ(first[3], letters);

    const std::vector<std::string> second = SplitAt(lines[1], '\t');
    ASSERT_GE(second.size(), 3u) << lines[1];
    EXPECT_EQ(second[1], kStatusOk);
    EXPECT_EQ(second[2], "0.0");
  }
}

TEST_F(SheetPhoto, AFrameWithoutASheetReadsNoDetectInTheBatchGrader) {
  const std::string base = (dir_ / "s").string();
  ASSERT_EQ(RunProgram(std::string(QUORVEL_SHEET_TOOL) + " -n 5 -o " + base +
                       " --answers ABCDA --key-out " + base + ".key")
                .code,
            0);
  const std::optional<sheet::SheetLayout> layout =
      sheet::MakeLayout(sheet::SheetOptions{}, nullptr);
  ASSERT_TRUE(layout);
  sim::PhotoConditions c;
  c.sheetPresent = false;
  c.clutter = 0;
  const std::string desk = base + "-desk.png";
  ASSERT_TRUE(cv::imwrite(desk, sim::SimulatePhoto({}, *layout, {}, c, 5)));
  const ProgramRun graded =
      RunProgram(std::string(QUORVEL_GRADE_TOOL) + " --template " + base + ".jpg.dat --key " +
                 base + ".key --as-camera --no-progress " + desk);
  EXPECT_EQ(graded.code, 1) << graded.out;  // a picture without a sheet
  EXPECT_EQ(graded.out.substr(0, graded.out.find('\n')), desk + "\t" + kStatusNoDetect);
}

TEST(Simulator, ADeskWithoutASheetShowsNoScore) {
  const std::optional<sheet::SheetLayout> layout =
      sheet::MakeLayout(sheet::SheetOptions{}, nullptr);
  ASSERT_TRUE(layout);
  sim::PhotoConditions c;
  c.sheetPresent = false;
  c.clutter = 0;
  QuestionList questions = sheet::TemplateQuestions(*layout);
  EXPECT_EQ(GradeStill(sim::SimulatePhoto({}, *layout, {}, c, 5), questions).outcome.statusText,
            kStatusNoDetect);
  // Things lying on the desk may be taken for a square, but never give a score.
  c.clutter = 12;
  for (uint64_t seed = 6; seed < 9; ++seed) {
    EXPECT_FALSE(
        GradeStill(sim::SimulatePhoto({}, *layout, {}, c, seed), questions).outcome.located)
        << seed;
  }
}

TEST(Simulator, FramesAreCameraSizedAndFollowTheirSeed) {
  sheet::SheetOptions so;
  so.questions = 10;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(so, nullptr);
  ASSERT_TRUE(layout);
  // A plain page picture will do here: white paper with the square drawn on it.
  sim::PagePicture page;
  page.pixelsPerMm = 4.0;
  page.page = cv::Mat(cvRound(layout->pageHeight * 4), cvRound(layout->pageWidth * 4), CV_8UC3,
                      cv::Scalar::all(255));
  cv::rectangle(page.page,
                cv::Rect(cvRound(layout->square.x * 4), cvRound(layout->square.y * 4),
                         cvRound(layout->square.w * 4), cvRound(layout->square.h * 4)),
                cv::Scalar::all(0), 8);
  sim::SheetAnswers answers;
  answers.marks.assign(10, 1);
  const sim::PhotoConditions c;
  const cv::Mat a = sim::SimulatePhoto(page, *layout, answers, c, 21);
  const cv::Mat b = sim::SimulatePhoto(page, *layout, answers, c, 21);
  const cv::Mat other = sim::SimulatePhoto(page, *layout, answers, c, 22);
  ASSERT_EQ(a.type(), CV_8UC3);
  EXPECT_EQ(a.size(), cv::Size(sim::kFrameWidth, sim::kFrameHeight));
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
  EXPECT_GT(cv::norm(a, other, cv::NORM_L1), 0.0);
}

TEST(Simulator, CameraSeesTheSheetUpsideDown) {
  // With no tilt the square's corners are placed symmetrically about the offset; the camera frame
  // is the upright view turned by 180 degrees, so a sheet placed to the upper left of the upright
  // view lies at the lower right of the camera frame.
  const std::optional<sheet::SheetLayout> layout =
      sheet::MakeLayout(sheet::SheetOptions{}, nullptr);
  ASSERT_TRUE(layout);
  sim::PhotoConditions c;
  c.tiltDeg = 0.0;
  c.squareWidthPx = 300.0;
  c.offsetPx = {-120.0, -80.0};
  c.clutter = 0;
  c.lightGradient = 0.0;
  sim::PagePicture page;
  page.pixelsPerMm = 2.0;
  page.page = cv::Mat(cvRound(layout->pageHeight * 2), cvRound(layout->pageWidth * 2), CV_8UC3,
                      cv::Scalar::all(255));
  const cv::Mat frame = sim::SimulatePhoto(page, *layout, {}, c, 3);
  const cv::Scalar upperLeft = cv::mean(frame(cv::Rect(0, 0, 320, 240)));
  const cv::Scalar lowerRight = cv::mean(frame(cv::Rect(320, 240, 320, 240)));
  EXPECT_GT(lowerRight[1], upperLeft[1] + 30.0);  // white paper against the desk
}

TEST(Simulator, SquaresOfTheAdvisedSizeAreFoundAndReadTurnedAndLookedAtFromAnAngle) {
  // The advice: the square 60 to 70 % as wide as the preview, the sheet turned by up to 5
  // degrees, the camera up to 30 degrees off the sheet's perpendicular, the sheet laid by hand
  // up to 20 pixels sideways and 15 up or down off the middle.
  sheet::SheetOptions so;
  so.questions = 100;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(so, nullptr);
  ASSERT_TRUE(layout);
  const sim::PagePicture page = sim::MakePagePicture(*layout);
  const QuestionList questions = sheet::TemplateQuestions(*layout);
  cv::RNG rng(31);
  sim::SheetAnswers answers;
  answers.marks = Answers(so.questions, so.options, rng);
  struct Placement {
    double turn;
    cv::Point2d offset;
  };
  const Placement placements[] = {{5.0, {20.0, 15.0}}, {-5.0, {-20.0, -15.0}}};
  uint64_t seed = 40;
  for (const double share : {0.60, 0.70}) {
    for (const double tilt : {0.0, 30.0}) {
      for (const Placement& p : placements) {
        SCOPED_TRACE(std::to_string(std::lround(share * 100)) + " % of the width, tilt " +
                     std::to_string(std::lround(tilt)) + ", turned " +
                     std::to_string(std::lround(p.turn)));
        sim::PhotoConditions c;
        c.squareWidthPx = share * kFrameWidth;
        c.tiltDeg = tilt;
        c.rotationDeg = p.turn;
        c.offsetPx = p.offset;
        const Graded g =
            GradeStill(sim::SimulatePhoto(page, *layout, answers, c, ++seed), questions);
        ASSERT_EQ(g.outcome.statusText, kStatusOk);
        ASSERT_EQ(g.list.size(), questions.size());
        for (size_t i = 0; i < questions.size(); ++i) {
          EXPECT_EQ(g.list[i].markedMask, answers.marks[i]) << "question " << i + 1;
        }
      }
    }
  }
  // A square 95 % as wide as the preview leaves about 16 pixels on either side: turned by only
  // 2 degrees, it reaches within 10 pixels of the edge and is refused.
  sim::PhotoConditions wide;
  wide.squareWidthPx = 0.95 * kFrameWidth;
  wide.tiltDeg = 0.0;
  wide.rotationDeg = 2.0;
  EXPECT_EQ(GradeStill(sim::SimulatePhoto(page, *layout, answers, wide, 60), questions)
                .outcome.statusText,
            kStatusTooClose);
}

}  // namespace
