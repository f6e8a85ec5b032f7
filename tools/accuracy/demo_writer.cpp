#include "tools/accuracy/demo_writer.h"

#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "engine/engine.h"
#include "sheet/render/sheet_renderer.h"
#include "simulator/page/page_picture.h"
#include "template/answer_key_text.h"
#include "template/frame_size.h"
#include "tools/accuracy/accuracy_run.h"

namespace quorvel::accuracy {

namespace {

constexpr const char* kTitle = "Quorvel 示例测验 Demo Quiz";
constexpr int kQuestions = 20;
constexpr const char* kKey = "B,D,A,C,AC,B,D,A,C,B,BD,A,C,D,B,A,C,D,AB,C";
constexpr const char* kFirstStudent = "B,D,A,C,A,B,D,A,C,B,BD,A,C,D,B,A,B,D,AB,C";
constexpr const char* kSecondStudent = "B,A,A,C,AC,B,D,-,C,B,D,A,C,D,B,C,C,D,AB,A";
constexpr double kFullPoints = 5.0;
constexpr double kPartialPoints = 2.0;
constexpr int kJpegQuality = 85;
constexpr uint64_t kDeskSeed = 2024;
// The sheet as the program advises it: its square about two thirds of the preview's width.
constexpr double kSquareWidthPx = 430.0;

// One frame of the series.
struct Shot {
  int sheet;          // 0 none, 1 or 2: whose sheet lies there
  double reach;       // the teacher's arm, 0 for none
  cv::Point2d shift;  // the sheet's place against its resting place, upright view, pixels
  double exposure;    // the camera's exposure follows the scene
};

}  // namespace

bool WriteDemo(const std::string& dir, std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  sheet::SheetOptions options;
  options.questions = kQuestions;
  options.title = kTitle;
  std::string why;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(options, &why);
  if (!layout) return fail(why);

  std::error_code ec;
  fs::create_directories(fs::path(dir) / "frames", ec);
  if (ec) return fail("cannot make " + dir + "/frames");
  if (!sheet::WriteTemplate(*layout, QString::fromStdString(dir + "/sheet.jpg"), &why)) {
    return fail(why);
  }
  std::vector<int> key, first, second;
  if (!ParseAnswerList(kKey, kQuestions, 4, key, &why) ||
      !ParseAnswerList(kFirstStudent, kQuestions, 4, first, &why) ||
      !ParseAnswerList(kSecondStudent, kQuestions, 4, second, &why)) {
    return fail(why);
  }
  {
    std::ofstream out(dir + "/key.txt", std::ios::binary);
    out << "# Answer key of the demo sheet (demo/sheet.jpg), written by quorvel-accuracy "
           "--write-demo\n"
        << AnswerKeyText(key, {kFullPoints, kPartialPoints, 0.0});
    if (!out) return fail("cannot write " + dir + "/key.txt");
  }

  const sim::PagePicture page = sim::MakePagePicture(*layout);
  const std::vector<Shot> shots = {
      {0, 0.0, {0, 0}, 0.82},     {0, 0.0, {0, 0}, 0.82},     // the empty desk
      {1, 0.75, {30, 260}, 0.76}, {1, 0.55, {10, 60}, 0.78},  // a sheet is laid down
      {1, 0.0, {0, 0}, 0.82},     {1, 0.0, {0, 0}, 0.82},     // and left alone
      {1, 0.0, {0, 0}, 0.82},     {1, 0.0, {0, 0}, 0.82},     //
      {1, 0.0, {0, 0}, 0.82},     {1, 0.6, {20, 120}, 0.77},  // the teacher takes it away
      {2, 0.7, {-40, 200}, 0.75}, {2, 0.5, {-10, 40}, 0.78},  // and lays the next one down
      {2, 0.0, {0, 0}, 0.82},     {2, 0.0, {0, 0}, 0.82},     //
      {2, 0.0, {0, 0}, 0.82},     {2, 0.0, {0, 0}, 0.82},
  };
  QuestionList questions = sheet::TemplateQuestions(*layout);
  for (size_t i = 0; i < questions.size(); ++i) {
    questions[i].keyMask = key[i];
    questions[i].fullScore = static_cast<float>(kFullPoints);
    questions[i].partialScore = static_cast<float>(kPartialPoints);
  }
  // The score each sheet must show when it is read: the points its answers earn against the key
  // (92.0 and 77.0).
  const std::string expected[] = {FormatScore(AnswersScore(questions, first)),
                                  FormatScore(AnswersScore(questions, second))};
  bool graded[] = {false, false};
  std::string misplays;
  FrameWorkSet work;
  work.Create(kFrameWidth, kFrameHeight);
  for (size_t n = 0; n < shots.size(); ++n) {
    const Shot& shot = shots[n];
    sim::PhotoConditions c;
    c.sheetPresent = shot.sheet != 0;
    c.squareWidthPx = kSquareWidthPx;
    c.tiltDeg = 22.0;
    c.rotationDeg = shot.sheet == 2 ? -2.5 : 1.5;
    c.offsetPx = cv::Point2d(shot.sheet == 2 ? -8 : 6, 4);
    sim::FitInFrame(*layout, c, 16.0);  // the resting place lies well inside the frame
    c.offsetPx += shot.shift;
    c.blurSigma = 0.6;
    c.noiseSigma = 2.5;
    c.jpegQuality = 0;  // the file itself is the JPEG
    c.exposure = shot.exposure;
    c.lightGradient = 0.25;
    c.clutter = 5;
    c.handReach = shot.reach;
    c.deskSeed = kDeskSeed;
    c.noiseSeed = 7000 + n;
    sim::SheetAnswers answers;
    answers.marks = shot.sheet == 2 ? second : first;
    // The sheet's own seed fixes its pencil marks, so a sheet looks the same in every frame.
    const cv::Mat frame =
        sim::SimulatePhoto(page, *layout, answers, c, shot.sheet == 2 ? 202 : 101);
    char name[32];
    std::snprintf(name, sizeof name, "/frames/%03zu.jpg", n);
    if (!cv::imwrite(dir + name, frame, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality})) {
      return fail("cannot write " + dir + name);
    }
    // Play the file as written, as the program's demo mode would.
    const FrameOutcome outcome = ProcessFrame(cv::imread(dir + name), work, questions);
    std::printf("%s: %s%s%s\n", name + 8, outcome.statusText.c_str(), outcome.located ? " " : "",
                outcome.located ? outcome.scoreText.c_str() : "");
    if (!outcome.located) continue;
    if (shot.sheet == 0) {
      misplays += std::string(" ") + (name + 8) + " shows a score without a sheet;";
    } else if (outcome.scoreText != expected[shot.sheet - 1]) {
      misplays += std::string(" ") + (name + 8) + " reads " + outcome.scoreText + " instead of " +
                  expected[shot.sheet - 1] + ";";
    } else {
      graded[shot.sheet - 1] = true;
    }
  }
  for (int sheet = 0; sheet < 2; ++sheet) {
    if (!graded[sheet]) {
      misplays +=
          " sheet " + std::to_string(sheet + 1) + " is never read as " + expected[sheet] + ";";
    }
  }
  if (!misplays.empty()) {
    misplays.pop_back();
    return fail("the frames do not play as intended:" + misplays);
  }
  return true;
}

}  // namespace quorvel::accuracy
