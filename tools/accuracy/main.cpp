// quorvel-accuracy: measures how well the reader grades simulated photos of a Quorvel sheet, and
// writes the demo's frames. A measuring program run by hand, not part of the tests.
#include <QCommandLineParser>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/confidence_study.h"
#include "tools/accuracy/demo_writer.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;

double Share(int part, int whole) {
  return whole == 0 ? 0.0 : 100.0 * part / whole;
}

std::string Describe(const sim::PhotoConditions& c) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "width %.0f tilt %.1f rot %.1f blur %.2f noise %.1f jpeg %d exp %.2f grad %.2f "
                "shadow %.2f clutter %d %s dark %.2f over %.2f",
                c.squareWidthPx, c.tiltDeg, c.rotationDeg, c.blurSigma, c.noiseSigma, c.jpegQuality,
                c.exposure, c.lightGradient, c.shadowDepth, c.clutter,
                c.marks.tool == sim::MarkTool::kPen ? "pen" : "pencil", c.marks.darkness,
                c.marks.overflowMm);
  return buf;
}

struct Bench {
  sheet::SheetLayout layout;
  sim::PagePicture page;
  QuestionList questions;
  std::string dumpDir;
  bool verbose = false;

  // One frame: answers from the seed, conditions from `makeConditions`.
  FrameResult Run(uint64_t seed, const std::function<sim::PhotoConditions(cv::RNG&)>& make) {
    cv::RNG rng(seed);
    const std::vector<int> answers = SampleAnswers(layout, rng);
    const sim::PhotoConditions c = make(rng);
    sim::SheetAnswers sheetAnswers;
    sheetAnswers.marks = answers;
    const cv::Mat frame = sim::SimulatePhoto(page, layout, sheetAnswers, c, seed);
    const FrameResult r = GradeFrame(frame, questions, answers);
    if (verbose) {
      std::printf("  %llu: %s offset %+.2f %+.2f | %s\n", static_cast<unsigned long long>(seed),
                  r.status.c_str(), r.fillOffset.x, r.fillOffset.y, Describe(c).c_str());
    }
    if (!dumpDir.empty() && (!r.located || !r.allRight || r.wrongScore)) {
      const std::string name = dumpDir + "/frame-" + std::to_string(seed) + ".png";
      cv::imwrite(name, frame);
      std::printf("  %s: %s%s%s | %s\n", name.c_str(), r.status.c_str(),
                  r.located && !r.allRight ? ", misread" : "", r.wrongScore ? ", WRONG SCORE" : "",
                  Describe(c).c_str());
      for (const std::string& m : r.misreads) std::printf("    %s\n", m.c_str());
      if (!r.sheetMarks.empty()) {
        cv::Mat view;
        cv::cvtColor(r.sheetMarks, view, cv::COLOR_GRAY2BGR);
        for (const QuestionItem& q : questions) {
          for (const BubbleSpot& b : q.bubbles) {
            cv::rectangle(view, cv::Rect(b.x, b.y, q.boxWidth, q.boxHeight), cv::Scalar(0, 0, 255));
          }
        }
        cv::imwrite(dumpDir + "/marks-" + std::to_string(seed) + ".png", view);
      }
    }
    return r;
  }
};

void PrintTally(const char* what, const Tally& t) {
  std::printf(
      "%s: %d frames, located %.1f %%, every question read right %.1f %% of located, "
      "wrong score %d (%.2f %%)\n",
      what, t.frames, Share(t.located, t.frames), Share(t.allRight, t.located), t.wrongScore,
      Share(t.wrongScore, t.frames));
  std::vector<double> f = t.minFilled, e = t.maxEmpty;
  std::sort(f.begin(), f.end());
  std::sort(e.begin(), e.end());
  if (!f.empty()) {
    std::printf(
        "  least filled share per frame: min %.2f, 1%% %.2f, 5%% %.2f, median %.2f; "
        "most empty share: median %.2f, max %.2f\n",
        f.front(), f[f.size() / 100], f[f.size() / 20], f[f.size() / 2], e[e.size() / 2], e.back());
  }
  std::printf("  statuses:");
  for (const auto& [status, n] : t.statuses) std::printf("  \"%s\" %d", status.c_str(), n);
  std::printf("\n");
}

// Fits the marks' offsets against the windows by a straight line across the picture, in each
// direction, and turns the fit into the read insets that would centre the windows on the marks.
void PrintCalibration(const Tally& t, const sheet::SheetLayout& layout) {
  if (t.fillSamples.size() < 10) return;
  double fit[2][2];  // [axis][a, b] of offset = a + b * position
  for (int axis = 0; axis < 2; ++axis) {
    double n = 0, sp = 0, so = 0, spp = 0, spo = 0;
    for (const cv::Vec4d& v : t.fillSamples) {
      n += 1;
      sp += v[axis];
      so += v[2 + axis];
      spp += v[axis] * v[axis];
      spo += v[axis] * v[2 + axis];
    }
    const double b = (n * spo - sp * so) / (n * spp - sp * sp);
    fit[axis][0] = (so - b * sp) / n;
    fit[axis][1] = b;
  }
  const sheet::SheetDesign& d = layout.design();
  const double sx = (sheet::kSheetPictureWidth - 1) / (d.squareWidth - 2 * d.readInsetX);
  const double sy =
      (sheet::kSheetPictureHeight - 1) / (d.squareHeight - d.readInsetTop - d.readInsetBottom);
  const double x0 = -fit[0][0] / (1 + fit[0][1]);
  const double x1 = (sheet::kSheetPictureWidth - 1 - fit[0][0]) / (1 + fit[0][1]);
  const double y0 = -fit[1][0] / (1 + fit[1][1]);
  const double y1 = (sheet::kSheetPictureHeight - 1 - fit[1][0]) / (1 + fit[1][1]);
  std::printf("  marks against windows: dx = %+.3f %+.5f x, dy = %+.3f %+.5f y (pixels)\n",
              fit[0][0], fit[0][1], fit[1][0], fit[1][1]);
  std::printf(
      "  read insets that centre them: readInsetX=%.2f (left %.2f, right %.2f), "
      "readInsetTop=%.2f, readInsetBottom=%.2f mm\n",
      d.readInsetX + (x0 + (sheet::kSheetPictureWidth - 1 - x1)) / 2 / sx, d.readInsetX + x0 / sx,
      d.readInsetX + (sheet::kSheetPictureWidth - 1 - x1) / sx, d.readInsetTop + y0 / sy,
      d.readInsetBottom + (sheet::kSheetPictureHeight - 1 - y1) / sy);
}

struct Factor {
  const char* name;
  std::vector<double> values;
  std::function<void(sim::PhotoConditions&, double)> set;
};

void Sweep(Bench& bench, int frames, uint64_t seed, const std::string& only) {
  const std::vector<Factor> factors = {
      {"blur sigma (px)",
       {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0},
       [](sim::PhotoConditions& c, double v) { c.blurSigma = v; }},
      {"tilt (degrees)",
       {0, 15, 30, 40, 50, 60, 70},
       [](sim::PhotoConditions& c, double v) { c.tiltDeg = v; }},
      {"square width (px)",
       {620, 560, 500, 440, 380, 320, 260, 200},
       [](sim::PhotoConditions& c, double v) { c.squareWidthPx = v; }},
      {"rotation (degrees)",
       {0, 5, 10, 15, 20, 30, 45},
       [](sim::PhotoConditions& c, double v) { c.rotationDeg = v; }},
      {"noise sigma (levels)",
       {2, 5, 8, 12, 16},
       [](sim::PhotoConditions& c, double v) { c.noiseSigma = v; }},
      {"JPEG quality",
       {95, 75, 50, 30, 15},
       [](sim::PhotoConditions& c, double v) { c.jpegQuality = static_cast<int>(v); }},
      {"shadow depth",
       {0.0, 0.3, 0.5, 0.7, 0.85},
       [](sim::PhotoConditions& c, double v) { c.shadowDepth = v; }},
  };
  std::printf("\n| condition (others moderate) | value | located | read right | wrong score |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Factor& f : factors) {
    if (!only.empty() && std::string(f.name).find(only) == std::string::npos) continue;
    for (double v : f.values) {
      Tally t;
      for (int i = 0; i < frames; ++i) {
        const uint64_t s = seed + 100000 + static_cast<uint64_t>(i);
        Count(t, bench.Run(s, [&](cv::RNG& rng) {
          sim::PhotoConditions c = ModerateConditions();
          f.set(c, v);
          c.offsetPx = {rng.uniform(-200.0, 200.0), rng.uniform(-150.0, 150.0)};
          c.marks.darkness = rng.uniform(0.6, 0.85);
          c.marks.overflowMm = rng.uniform(0.0, 0.4);
          sim::FitInFrame(bench.layout, c, 14.0);
          return c;
        }));
      }
      std::printf("| %s | %g | %.0f %% | %.0f %% | %d |\n", f.name, v, Share(t.located, t.frames),
                  Share(t.allRight, t.located), t.wrongScore);
      std::fflush(stdout);
    }
  }
}

// Seeds of the frames the confidence band is chosen on, far from the seeds (1.. and 100001..)
// behind the accuracy figures so that tuning and measuring never share a frame.
constexpr uint64_t kConfidenceSeed = 1000001;
constexpr uint64_t kConfidenceHardSeed = 2000001;

// Frames at the edge of what the reader manages (blur and tilt well past the condition range),
// where misreads happen often enough to show whether the band catches them.
sim::PhotoConditions HardConditions(const sheet::SheetLayout& layout, cv::RNG& rng) {
  sim::PhotoConditions c = ModerateConditions();
  c.blurSigma = rng.uniform(1.0, 2.5);
  c.tiltDeg = rng.uniform(20.0, 50.0);
  c.offsetPx = {rng.uniform(-200.0, 200.0), rng.uniform(-150.0, 150.0)};
  c.marks.darkness = rng.uniform(0.55, 0.9);
  c.marks.overflowMm = rng.uniform(0.0, 0.6);
  sim::FitInFrame(layout, c, 14.0);
  return c;
}

// Grades frames over the condition range and hard frames and prints the band study.
void StudyConfidence(Bench& bench, int frames, int hardFrames) {
  ConfidenceStudy study;
  ConfidenceStudy hardStudy;
  ConfidenceStudy all;
  for (int i = 0; i < frames; ++i) {
    const FrameResult r = bench.Run(kConfidenceSeed + static_cast<uint64_t>(i), [&](cv::RNG& rng) {
      return SampleConditions(ConditionRange{}, bench.layout, rng);
    });
    study.Add(r);
    all.Add(r);
  }
  for (int i = 0; i < hardFrames; ++i) {
    const FrameResult r =
        bench.Run(kConfidenceHardSeed + static_cast<uint64_t>(i),
                  [&](cv::RNG& rng) { return HardConditions(bench.layout, rng); });
    hardStudy.Add(r);
    all.Add(r);
  }
  std::printf("condition range, seeds %llu..:\n", static_cast<unsigned long long>(kConfidenceSeed));
  study.Print(kDefaultConfidenceBand);
  std::printf("\nhard frames, seeds %llu..:\n",
              static_cast<unsigned long long>(kConfidenceHardSeed));
  hardStudy.Print(kDefaultConfidenceBand);
  std::printf("\nboth together:\n");
  all.Print(kDefaultConfidenceBand);
}

// What the command line asks for.
struct Options {
  int frames = 500;
  uint64_t seed = 1;
  int sweepFrames = 0;       // 0: no sweep
  int confidenceFrames = 0;  // set: study the confidence band instead of measuring
  int confidenceHardFrames = 400;
  std::string only;
  std::string dumpDir;
  std::string demoDir;  // set: write the demo instead of measuring
  bool verbose = false;
  bool hard = false;
  sheet::SheetOptions sheet;
};

// Reads the command line into options; false, with the reason, on a value it does not know.
bool ReadOptions(const QCoreApplication& app, Options& o, std::string* error) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Grades simulated camera frames of a Quorvel sheet through the reader and reports the "
      "share of frames located, read right and scored wrong."));
  parser.addHelpOption();
  const QCommandLineOption frames("frames", "Frames over the condition range (default 500).", "N",
                                  "500");
  const QCommandLineOption seed("seed", "First seed (default 1).", "S", "1");
  const QCommandLineOption questions("questions", "Questions on the sheet (default 100).", "N",
                                     "100");
  const QCommandLineOption options("options", "Options per question (default 4).", "K", "4");
  const QCommandLineOption sweep("sweep", "Also vary one condition at a time, N frames each.", "N");
  const QCommandLineOption dump("dump", "Write frames not read right into DIR.", "DIR");
  const QCommandLineOption demo("write-demo", "Write the demo sheet, key and frames into DIR.",
                                "DIR");
  const QCommandLineOption verbose("verbose", "Print every frame's outcome and conditions.");
  const QCommandLineOption design("design", "Try other design values: name=value,...", "LIST");
  const QCommandLineOption hard("hard", "Only the hard end of the range (tilt, rotation).");
  const QCommandLineOption only("only", "Sweep only the conditions whose name holds TEXT.", "TEXT");
  const QCommandLineOption confidence(
      "confidence", "Study the reading-confidence band on N frames of the condition range.", "N");
  const QCommandLineOption confidenceHard(
      "confidence-hard", "Hard frames for the confidence study (default 400).", "N", "400");
  parser.addOptions({frames, seed, questions, options, sweep, dump, demo, verbose, design, hard,
                     only, confidence, confidenceHard});
  parser.process(app);

  o.frames = parser.value(frames).toInt();
  o.seed = parser.value(seed).toULongLong();
  o.sweepFrames = parser.isSet(sweep) ? parser.value(sweep).toInt() : 0;
  o.confidenceFrames = parser.isSet(confidence) ? parser.value(confidence).toInt() : 0;
  o.confidenceHardFrames = parser.value(confidenceHard).toInt();
  o.only = parser.value(only).toStdString();
  o.dumpDir = parser.value(dump).toStdString();
  o.demoDir = parser.value(demo).toStdString();
  o.verbose = parser.isSet(verbose);
  o.hard = parser.isSet(hard);
  o.sheet.questions = parser.value(questions).toInt();
  o.sheet.options = parser.value(options).toInt();
  static const std::map<QString, double sheet::SheetDesign::*> kDesignValues = {
      {"lineWidth", &sheet::SheetDesign::lineWidth},
      {"sideLineWidth", &sheet::SheetDesign::sideLineWidth},
      {"cornerRadius", &sheet::SheetDesign::cornerRadius},
      {"boxWidth", &sheet::SheetDesign::boxWidth},
      {"boxHeight", &sheet::SheetDesign::boxHeight},
      {"rowPitch", &sheet::SheetDesign::rowPitch},
      {"windowInsetX", &sheet::SheetDesign::windowInsetX},
      {"windowInsetY", &sheet::SheetDesign::windowInsetY},
      {"readInsetX", &sheet::SheetDesign::readInsetX},
      {"readInsetTop", &sheet::SheetDesign::readInsetTop},
      {"readInsetBottom", &sheet::SheetDesign::readInsetBottom}};
  for (const QString& item : parser.value(design).split(QChar(0x2c), Qt::SkipEmptyParts)) {
    const QStringList kv = item.split('=');
    const auto found = kDesignValues.find(kv.value(0));
    if (found == kDesignValues.end()) {
      *error = "unknown design value " + kv.value(0).toStdString();
      return false;
    }
    o.sheet.design.*(found->second) = kv.value(1).toDouble();
  }
  return true;
}

// Measures (or writes the demo) as the options say; the program's exit code.
int Run(const Options& o) {
  std::string error;
  if (!o.demoDir.empty()) {
    if (!WriteDemo(o.demoDir, &error)) {
      std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(o.sheet, &error);
  if (!layout) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
    return 2;
  }
  Bench bench{*layout, sim::MakePagePicture(*layout), sheet::TemplateQuestions(*layout), {}};
  bench.verbose = o.verbose;
  if (!o.dumpDir.empty()) {
    bench.dumpDir = o.dumpDir;
    std::filesystem::create_directories(bench.dumpDir);
  }
  cv::RNG keyRng(o.seed);
  SampleKey(bench.questions, keyRng);

  if (o.confidenceFrames > 0) {
    StudyConfidence(bench, o.confidenceFrames, o.confidenceHardFrames);
    return 0;
  }
  ConditionRange range;
  if (o.hard) {
    range.tiltDeg = {25.0, 35.0};
    range.rotationDeg = {5.0, 8.0};
  }
  Tally total;
  for (int i = 0; i < o.frames; ++i) {
    Count(total, bench.Run(o.seed + static_cast<uint64_t>(i), [&](cv::RNG& rng) {
      return SampleConditions(range, bench.layout, rng);
    }));
  }
  if (o.frames > 0) {
    PrintTally("condition range", total);
    PrintCalibration(total, bench.layout);
  }
  if (o.sweepFrames > 0) Sweep(bench, o.sweepFrames, o.seed, o.only);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Options options;
  std::string error;
  if (!ReadOptions(app, options, &error)) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
    return 2;
  }
  return Run(options);
}
