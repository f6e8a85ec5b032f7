#include "tools/accuracy/demo_writer.h"

#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/engine.h"
#include "engine/number_reading.h"
#include "recording/run_follower.h"
#include "sheet/render/sheet_renderer.h"
#include "simulator/page/page_picture.h"
#include "simulator/pencil_marks.h"
#include "simulator/printed_page.h"
#include "template/answer_key_text.h"
#include "template/frame_size.h"
#include "tools/accuracy/accuracy_run.h"

namespace quorvel::accuracy {

namespace {

constexpr const char* kTitle = "Quorvel 示例测验 Demo Quiz";
constexpr int kQuestions = 20;
constexpr int kIdDigits = 4;
constexpr const char* kKey = "B,D,A,C,AC,B,D,A,C,B,BD,A,C,D,B,A,C,D,AB,C";
constexpr double kFullPoints = 5.0;
constexpr double kPartialPoints = 2.0;
constexpr int kJpegQuality = 85;
constexpr uint64_t kDeskSeed = 2024;
// The sheet as the program advises it: its square about two thirds of the preview's width.
constexpr double kSquareWidthPx = 430.0;

// One student's sheet.
struct DemoSheet {
  const char* answers;
  const char* number;       // filled in the number block, one digit a column
  uint64_t seed;            // fixes its pencil marks, so it looks the same in every frame
  double rotationDeg;       // as it rests on the desk
  double offsetX, offsetY;  // its resting place against the frame's centre, before fitting
};
constexpr DemoSheet kSheets[] = {
    {"B,D,A,C,A,B,D,A,C,B,BD,A,C,D,B,A,B,D,AB,C", "2417", 101, 1.5, 6, 4},
    {"B,A,A,C,AC,B,D,-,C,B,D,A,C,D,B,C,C,D,AB,A", "2438", 202, -2.5, -8, 4},
};

// One frame of the series.
struct Shot {
  int sheet;          // 0 none, 1 or 2: whose sheet lies there
  double reach;       // the teacher's arm, 0 for none
  cv::Point2d shift;  // the sheet's place against its resting place, upright view, pixels
  double exposure;    // the camera's exposure follows the scene
};

// The digit columns in the form the box finder takes: one "question" per column, digit 0 first.
sheet::SheetLayout DigitsAsQuestions(const sheet::SheetLayout& layout) {
  sheet::SheetLayout digits = layout;
  digits.questions.clear();
  for (const sheet::DigitColumnBoxes& c : layout.digitColumns) {
    sheet::QuestionBoxes q;
    q.number = c.position;
    q.boxes = c.boxes;
    digits.questions.push_back(q);
  }
  return digits;
}

// The page with the student's answers and number filled in with a pencil, and the number's digits
// written by hand in the boxes above its columns.
cv::Mat FilledPage(const sim::PagePicture& page, const sheet::SheetLayout& layout,
                   const sim::PrintedBoxes& digitBoxes, const std::vector<int>& marks,
                   const DemoSheet& sheet) {
  sim::SheetAnswers answers;
  answers.marks = marks;
  const sim::MarkStyle pencil;
  cv::Mat marked = sim::MarkPage(page, layout, answers, pencil, sheet.seed);
  cv::RNG rng(sheet.seed * 7919);
  const double ppm = page.pixelsPerMm;
  const std::string number = sheet.number;
  for (size_t c = 0; c < number.size() && c < layout.digitColumns.size(); ++c) {
    const int digit = number[c] - '0';
    if (const auto& box = digitBoxes.at(c).at(static_cast<size_t>(digit))) {
      sim::FillBox(marked, ppm, *box, pencil, rng);
    }
    const sheet::RectMm& write = layout.digitColumns[c].writeBox;
    const double height = write.h * 0.6;
    const double scale =
        cv::getFontScaleFromHeight(cv::FONT_HERSHEY_SCRIPT_SIMPLEX, cvRound(height * ppm), 2);
    const cv::Point at(cvRound((write.x + write.w * 0.3 + rng.uniform(-0.3, 0.3)) * ppm),
                       cvRound((write.Bottom() - write.h * 0.2 + rng.uniform(-0.3, 0.3)) * ppm));
    cv::putText(marked, std::string(1, number[c]), at, cv::FONT_HERSHEY_SCRIPT_SIMPLEX, scale,
                cv::Scalar(120, 40, 30), std::max(1, cvRound(0.35 * ppm)), cv::LINE_AA);
  }
  return marked;
}

}  // namespace

bool WriteDemo(const std::string& dir, std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  sheet::SheetOptions options;
  options.questions = kQuestions;
  options.idDigits = kIdDigits;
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
  std::vector<int> key;
  std::vector<int> marks[2];
  if (!ParseAnswerList(kKey, kQuestions, 4, key, &why) ||
      !ParseAnswerList(kSheets[0].answers, kQuestions, 4, marks[0], &why) ||
      !ParseAnswerList(kSheets[1].answers, kQuestions, 4, marks[1], &why)) {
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
  const sim::PrintedBoxes digitBoxes =
      sim::FindPrintedBoxes(page.page, page.pixelsPerMm, DigitsAsQuestions(*layout));
  const cv::Mat filled[] = {FilledPage(page, *layout, digitBoxes, marks[0], kSheets[0]),
                            FilledPage(page, *layout, digitBoxes, marks[1], kSheets[1])};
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
  const NumberColumns columns = sheet::TemplateNumberColumns(*layout);
  const int64_t numberThreshold = NumberFillThreshold(questions, columns);
  // What each sheet must show when it is read: the points its answers earn against the key (92.0
  // and 77.0), and its number.
  const std::string expected[] = {FormatScore(AnswersScore(questions, marks[0])),
                                  FormatScore(AnswersScore(questions, marks[1]))};
  bool graded[] = {false, false};
  std::string misplays;
  FrameWorkSet work;
  work.Create(kFrameWidth, kFrameHeight);
  QuestionList gradedList;
  NumberReading number;
  // The program follows the frames as a reading run: the sheets it would record, in order.
  recording::RunFollower follower;
  std::vector<SheetReading> recorded;
  for (size_t n = 0; n < shots.size(); ++n) {
    const Shot& shot = shots[n];
    sim::PhotoConditions c;
    c.squareWidthPx = kSquareWidthPx;
    c.tiltDeg = 22.0;
    if (shot.sheet != 0) {
      c.rotationDeg = kSheets[shot.sheet - 1].rotationDeg;
      c.offsetPx = {kSheets[shot.sheet - 1].offsetX, kSheets[shot.sheet - 1].offsetY};
    }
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
    std::vector<sim::PlacedSheet> placed;
    if (shot.sheet != 0) placed.push_back({&filled[shot.sheet - 1], c.rotationDeg, c.offsetPx});
    const cv::Mat frame = sim::SimulateDesk(page, *layout, placed, c, kDeskSeed);
    char name[32];
    std::snprintf(name, sizeof name, "/frames/%03zu.jpg", n);
    if (!cv::imwrite(dir + name, frame, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality})) {
      return fail("cannot write " + dir + name);
    }
    // Play the file as written, as the program's demo mode would.
    const FrameOutcome outcome = ProcessFrame(cv::imread(dir + name), work, questions, &gradedList);
    if (outcome.located) {
      ReadStudentNumber(work.sheetMarkImage, columns, numberThreshold, kDefaultConfidenceBand,
                        number);
    }
    for (TrackerEvent& event : follower.OnPass(outcome, outcome.located ? &gradedList : nullptr,
                                               nullptr, outcome.located ? &number : nullptr)) {
      if (event.kind == TrackerEventKind::kSheetConfirmed) {
        recorded.push_back(std::move(event.reading));
      } else if (event.kind == TrackerEventKind::kNeedsLook) {
        misplays += std::string(" ") + (name + 8) + " leaves a sheet waiting for a look;";
      }
    }
    const std::string file = name + 8;
    if (!outcome.located) {
      std::printf("%s: %s\n", file.c_str(), outcome.statusText.c_str());
      continue;
    }
    std::printf("%s: %s %s number %s%s\n", file.c_str(), outcome.statusText.c_str(),
                outcome.scoreText.c_str(), number.number.c_str(),
                number.Uncertain() ? " (unsure)" : "");
    if (shot.sheet == 0) {
      misplays += " " + file + " shows a score without a sheet;";
      continue;
    }
    const std::string wanted = kSheets[shot.sheet - 1].number;
    bool right = true;
    if (outcome.scoreText != expected[shot.sheet - 1]) {
      misplays += " " + file + " reads " + outcome.scoreText + " instead of " +
                  expected[shot.sheet - 1] + ";";
      right = false;
    }
    if (number.status != NumberStatus::kRead || number.number != wanted || number.Uncertain()) {
      misplays += " " + file + " reads the number " +
                  (number.number.empty() ? std::string("(none)") : number.number) +
                  (number.Uncertain() ? " unsure" : "") + " instead of " + wanted + ";";
      right = false;
    }
    if (right) graded[shot.sheet - 1] = true;
  }
  for (int s = 0; s < 2; ++s) {
    if (!graded[s]) {
      misplays += " sheet " + std::to_string(s + 1) + " is never read as " + expected[s] +
                  " with number " + kSheets[s].number + ";";
    }
  }
  // Recorded once each, in order, with score and number: the book then holds one record a sheet
  // however often the frames loop, as a numbered sheet seen again is not recorded again.
  std::string records;
  for (const SheetReading& r : recorded) records += " " + r.number + " " + r.scoreText + ";";
  std::printf("recorded:%s\n", records.empty() ? " nothing" : records.c_str());
  const std::string wantedRecords = std::string(" ") + kSheets[0].number + " " + expected[0] +
                                    "; " + kSheets[1].number + " " + expected[1] + ";";
  if (records != wantedRecords) {
    misplays += " the reading run records" + (records.empty() ? " nothing;" : records) +
                " instead of" + wantedRecords;
  }
  if (!misplays.empty()) {
    misplays.pop_back();
    return fail("the frames do not play as intended:" + misplays);
  }
  return true;
}

}  // namespace quorvel::accuracy
