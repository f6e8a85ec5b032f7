// quorvel-accuracy: measures how well the reader grades simulated photos of a Quorvel sheet, and
// writes the demo's frames. A measuring program run by hand (a short test runs its lens and paper
// modes end to end).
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
#include "tools/accuracy/covered_run.h"
#include "tools/accuracy/demo_writer.h"
#include "tools/accuracy/form_run.h"
#include "tools/accuracy/hard_light_run.h"
#include "tools/accuracy/seed_ranges.h"
#include "tools/accuracy/sequence_report.h"
#include "tools/accuracy/shape_run.h"
#include "tools/accuracy/turned_run.h"
#include "ui/program_options/program_options.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;

// Builds the text that Bench::Run, PlayTurned and PlayForms put at the end of a frame's line, so a
// frame that went wrong can be understood from its conditions without drawing it again.
std::string Describe(const sim::PhotoConditions& c) {
  char buf[256];
  // snprintf is given the buffer's size, so a text longer than 255 characters is cut short and
  // still ends in a zero. A condition added to the format also needs its argument at the same
  // place in the list below.
  std::snprintf(buf, sizeof buf,
                "width %.0f tilt %.1f rot %.1f blur %.2f noise %.1f jpeg %d exp %.2f grad %.2f "
                "shadow %.2f clutter %d %s dark %.2f over %.2f",
                c.squareWidthPx, c.tiltDeg, c.rotationDeg, c.blurSigma, c.noiseSigma, c.jpegQuality,
                c.exposure, c.lightGradient, c.shadowDepth, c.clutter,
                c.marks.tool == sim::MarkTool::kPen ? "pen" : "pencil", c.marks.darkness,
                c.marks.overflowMm);
  return buf;
}

// Holds what the frames of one run share: the layout, the page drawn from it, the questions with
// their key and where to write failures. The program's Run fills it by position, so the order of
// the first four fields matters. The key is sampled into `questions` after that and before the
// first frame is graded.
struct Bench {
  sheet::SheetLayout layout;
  sim::PagePicture page;
  QuestionList questions;
  // Empty means that no pictures are written. Otherwise the directory must exist before the first
  // frame, because imwrite does not create one.
  std::string dumpDir;
  bool verbose = false;

  // One frame: answers from the seed, conditions from `make`; adds it to `tally` when given.
  FrameResult Run(uint64_t seed, const std::function<DrawnConditions(cv::RNG&)>& make,
                  Tally* tally = nullptr) {
    // One generator serves the answers first and the conditions second. Because of this order a
    // seed keeps its answers whatever `make` draws afterwards, which lets the sweep compare the
    // same filled-in sheet under different values. Swapping the two lines would change the frames
    // behind the seeds.
    cv::RNG rng(seed);
    const std::vector<int> answers = SampleAnswers(layout, rng);
    const DrawnConditions drawn = make(rng);
    const sim::PhotoConditions& c = drawn.conditions;
    sim::SheetAnswers sheetAnswers;
    sheetAnswers.marks = answers;
    // The photo gets the seed itself, not the generator, so what it is handed does not depend on
    // how many numbers `make` has drawn.
    const cv::Mat frame = sim::SimulatePhoto(page, layout, sheetAnswers, c, seed);
    const FrameResult r = GradeFrame(frame, questions, answers);
    if (verbose) {
      std::printf("  %llu: %s%s offset %+.2f %+.2f paper %d | %s%s\n",
                  static_cast<unsigned long long>(seed), r.status.c_str(),
                  r.located && !(r.allRight && !r.wrongScore)
                      ? (r.uncertain ? ", wrong, uncertain" : ", WRONG YET CERTAIN")
                      : "",
                  r.fillOffset.x, r.fillOffset.y, r.outcome.dimmestPaper, Describe(c).c_str(),
                  drawn.shrunk ? " (shrunk to fit)" : "");
    }
    if (tally) Count(*tally, r, drawn);
    // Three outcomes lead to a dump: not located, a question misread, or a wrong score although
    // the questions were read right. This does not depend on `tally`, so the confidence study,
    // which passes none, dumps its frames as well.
    if (!dumpDir.empty() && (!r.located || !r.allRight || r.wrongScore)) {
      const std::string name = dumpDir + "/frame-" + std::to_string(seed) + ".png";
      cv::imwrite(name, frame);
      std::printf("  %s: %s%s%s | %s\n", name.c_str(), r.status.c_str(),
                  r.located && !r.allRight ? ", misread" : "", r.wrongScore ? ", WRONG SCORE" : "",
                  Describe(c).c_str());
      for (const std::string& m : r.misreads) std::printf("    %s\n", m.c_str());
      // There may be no straightened picture to show, and cvtColor throws on an empty image, so
      // the second picture is written only when there is one.
      if (!r.sheetMarks.empty()) {
        cv::Mat view;
        // The grey picture is turned into three channels so that the boxes drawn on it can have a
        // colour.
        cv::cvtColor(r.sheetMarks, view, cv::COLOR_GRAY2BGR);
        for (const QuestionItem& q : questions) {
          for (const BubbleSpot& b : q.bubbles) {
            // OpenCV orders colours blue, green, red, so this is red. The box size comes from the
            // question and the corner from the bubble, which shows how the marks lie against the
            // windows.
            cv::rectangle(view, cv::Rect(b.x, b.y, q.boxWidth, q.boxHeight), cv::Scalar(0, 0, 255));
          }
        }
        cv::imwrite(dumpDir + "/marks-" + std::to_string(seed) + ".png", view);
      }
    }
    return r;
  }
};

// The shares have different bases: located and wrong score are taken of all frames, read right
// only of the located ones. With 200 frames, 190 located and 171 read right, the line says 95.0 %
// and 90.0 %. PrintTable takes its share of sheets read right of all frames instead, so the two
// figures can differ.
void PrintTally(const char* what, const Tally& t) {
  std::printf(
      "%s: %d frames, located %.1f %%, every question read right %.1f %% of located, "
      "wrong score %d (%.2f %%)\n",
      what, t.frames, Share(t.located, t.frames), Share(t.allRight, t.located), t.wrongScore,
      Share(t.wrongScore, t.frames));
  // Copies are sorted because the tally is const here and is printed again later by PrintTable.
  std::vector<double> f = t.minFilled, e = t.maxEmpty;
  std::sort(f.begin(), f.end());
  std::sort(e.begin(), e.end());
  // front(), back() and the indexing below need at least one value. The test looks at the filled
  // shares alone, so it relies on the empty shares being recorded along with them.
  if (!f.empty()) {
    // The percentiles are plain positions in the sorted list, found by whole-number division: with
    // 500 values the 1 %, 5 % and median entries are numbers 5, 25 and 250, counted from 0. Below
    // 100 values the 1 % entry is the minimum itself. The positions always stay inside the list,
    // since size / 2 is less than size.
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
  // A line through a handful of points would say little, and with no samples the division by n
  // below would have no meaning, so nothing is printed.
  if (t.fillSamples.size() < 10) return;
  double fit[2][2];  // [axis][a, b] of offset = a + b * position
  // Each sample holds the position in its first two places and the offset in its last two, so
  // `axis` and `2 + axis` pick the pair for one direction. Across and down are fitted on their
  // own.
  for (int axis = 0; axis < 2; ++axis) {
    double n = 0, sp = 0, so = 0, spp = 0, spo = 0;
    for (const cv::Vec4d& v : t.fillSamples) {
      n += 1;
      sp += v[axis];
      so += v[2 + axis];
      spp += v[axis] * v[axis];
      spo += v[axis] * v[2 + axis];
    }
    // Ordinary least squares from the running sums. For positions 0 and 10 with offsets 1 and 2
    // the sums are n 2, sp 10, so 3, spp 100, spo 20, which gives b = (40 - 30) / (200 - 100) =
    // 0.1 and a = (3 - 1) / 2 = 1. The positions must not all be equal, or the divisor is zero.
    const double b = (n * spo - sp * so) / (n * spp - sp * sp);
    fit[axis][0] = (so - b * sp) / n;
    fit[axis][1] = b;
  }
  const sheet::SheetDesign& d = layout.design();
  // Picture pixels per millimetre of the part of the square that is read. The picture's first and
  // last pixel lie on the edges of that part, hence width - 1 steps. Across, the same inset is
  // taken off both sides; down, the top and the bottom have their own.
  const double sx = (sheet::kSheetPictureWidth - 1) / (d.squareWidth - 2 * d.readInsetX);
  const double sy =
      (sheet::kSheetPictureHeight - 1) / (d.squareHeight - d.readInsetTop - d.readInsetBottom);
  // Solves p + a + b * p = 0 for the position p whose mark would fall on the picture's first
  // pixel, and below the same for its last pixel. With a = 2 and b = 0 that gives -2 and two
  // pixels less than the last one: the read area has to move by two pixels.
  const double x0 = -fit[0][0] / (1 + fit[0][1]);
  const double x1 = (sheet::kSheetPictureWidth - 1 - fit[0][0]) / (1 + fit[0][1]);
  const double y0 = -fit[1][0] / (1 + fit[1][1]);
  const double y1 = (sheet::kSheetPictureHeight - 1 - fit[1][0]) / (1 + fit[1][1]);
  std::printf("  marks against windows: dx = %+.3f %+.5f x, dy = %+.3f %+.5f y (pixels)\n",
              fit[0][0], fit[0][1], fit[1][0], fit[1][1]);
  // Pixels are divided by sx or sy to get millimetres, and a positive correction makes the inset
  // larger. A single readInsetX serves left and right, so the mean of both corrections is
  // proposed. A pure sideways shift cancels in it: with a = 2 and b = 0 the left side gives -2 and
  // the right +2, mean 0. The separate left and right values are printed so that such a shift can
  // still be seen.
  std::printf(
      "  read insets that centre them: readInsetX=%.2f (left %.2f, right %.2f), "
      "readInsetTop=%.2f, readInsetBottom=%.2f mm\n",
      d.readInsetX + (x0 + (sheet::kSheetPictureWidth - 1 - x1)) / 2 / sx, d.readInsetX + x0 / sx,
      d.readInsetX + (sheet::kSheetPictureWidth - 1 - x1) / sx, d.readInsetTop + y0 / sy,
      d.readInsetBottom + (sheet::kSheetPictureHeight - 1 - y1) / sy);
}

// One condition of the sweep. `set` writes a value into otherwise moderate conditions, so a
// further condition needs only one more entry in the list in Sweep. The name is both the label in
// the table and the text that --only searches.
struct Factor {
  const char* name;
  std::vector<double> values;
  std::function<void(sim::PhotoConditions&, double)> set;
};

// Varies one condition at a time from the moderate conditions. A value whose square cannot fit
// into the frame is shrunk until it fits, and the table says which widths were drawn.
void Sweep(Bench& bench, int frames, const std::string& only) {
  // The setters take a double for all conditions, so that one loop can serve them. JPEG quality is
  // a whole number and is converted in its own setter.
  const std::vector<Factor> factors = {
      {"blur sigma (px)",
       {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0},
       [](sim::PhotoConditions& c, double v) { c.blurSigma = v; }},
      {"tilt (degrees)",
       {0, 15, 30, 40, 50, 60, 70},
       [](sim::PhotoConditions& c, double v) { c.tiltDeg = v; }},
      {"square width (px)",
       {560, 520, 480, 448, 416, 384, 320, 260, 200},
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
  std::printf("\none factor at a time, %d frames a value, seeds %llu..:\n", frames,
              static_cast<unsigned long long>(kSweepSeed));
  std::printf(
      "\n| condition (others moderate) | value | located | read right | wrong score | "
      "square width drawn (px) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Factor& f : factors) {
    // The search is for a piece of the name and minds upper and lower case: "sigma" keeps both
    // blur and noise, while "jpeg" does not find "JPEG quality". An empty text keeps all the
    // conditions.
    if (!only.empty() && std::string(f.name).find(only) == std::string::npos) continue;
    for (double v : f.values) {
      Tally t;
      for (int i = 0; i < frames; ++i) {
        // The seeds start again for each value, so frame i has the same answers, offset draw,
        // pencil darkness and overflow in all the rows. What differs between two rows then comes
        // from the value under test, and from the shrinking it may cause.
        const uint64_t s = kSweepSeed + static_cast<uint64_t>(i);
        bench.Run(
            s,
            [&](cv::RNG& rng) {
              DrawnConditions d;
              d.conditions = ModerateConditions();
              // The value goes in before the frame is fitted, because a larger tilt, width or
              // rotation changes what fits.
              f.set(d.conditions, v);
              // Values in braces are evaluated from left to right, so x is always drawn before y.
              // In a plain function call that order would be open, and a seed could give other
              // frames with another compiler.
              d.conditions.offsetPx = {rng.uniform(-200.0, 200.0), rng.uniform(-150.0, 150.0)};
              d.conditions.marks.darkness = rng.uniform(0.6, 0.85);
              d.conditions.marks.overflowMm = rng.uniform(0.0, 0.4);
              // A false result means that the square had to be made smaller. The call comes after
              // the setter and the offset, so that it judges the final place and shape of the
              // square.
              d.shrunk = !sim::FitInFrame(bench.layout, d.conditions, kFrameMargin);
              return d;
            },
            &t);
      }
      // The widths come from the conditions after fitting, so a row for 560 px may list smaller
      // squares. The table's last column exists to show this.
      const Spread w = SpreadOf(t.squareWidths);
      std::printf("| %s | %g | %.0f %% | %.0f %% | %d | %.0f-%.0f%s |\n", f.name, v,
                  Share(t.located, t.frames), Share(t.allRight, t.located), t.wrongScore, w.min,
                  w.max, t.shrunk > 0 ? " (shrunk to fit)" : "");
      // Output to a file or pipe is buffered in large blocks. Flushing after each value lets a
      // long sweep be followed while it runs.
      std::fflush(stdout);
    }
  }
}

// Frames at the edge of what the reader manages (blur and tilt well past the condition range),
// where misreads happen often enough to show whether the band catches them.
DrawnConditions HardConditions(const sheet::SheetLayout& layout, cv::RNG& rng) {
  DrawnConditions d;
  d.conditions = ModerateConditions();
  // A reference into `d`, so the draws below land in the conditions that are returned.
  sim::PhotoConditions& c = d.conditions;
  // The order of the draws is part of what a seed means: blur, tilt, offset, darkness, overflow. A
  // draw added in between would change the later values of all the hard frames, so the study's
  // figures could no longer be compared with earlier ones.
  c.blurSigma = rng.uniform(1.0, 2.5);
  c.tiltDeg = rng.uniform(20.0, 50.0);
  c.offsetPx = {rng.uniform(-200.0, 200.0), rng.uniform(-150.0, 150.0)};
  c.marks.darkness = rng.uniform(0.55, 0.9);
  c.marks.overflowMm = rng.uniform(0.0, 0.6);
  // Fitting comes last, when tilt and offset are settled. A steep tilt with a far offset may not
  // leave room for the moderate width.
  d.shrunk = !sim::FitInFrame(layout, c, kFrameMargin);
  return d;
}

// Grades frames over the condition range and hard frames and prints the band study.
void StudyConfidence(Bench& bench, int frames, int hardFrames) {
  // Each result goes into two studies, its own and the common one, so the figures for both
  // together come from the single readings and not from merged percentages.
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
  // With --confidence-hard 0 this loop does nothing, and `all` then equals the study of the
  // condition range.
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

// One row of the accuracy table: a part of the condition range, measured on its own frames.
struct TableRow {
  const char* name;
  // Left as it is, it means the whole condition range. A row narrows only the members it sets.
  ConditionRange range;
  bool hard = false;  // the row --hard keeps
};

// The position of a row matters. Run gives row r the seeds from the first seed + r * kRowSeeds on,
// and takes the calibration from row 0. A new row therefore belongs at the end: put in between, it
// would move the rows after it to other seeds and change their figures.
std::vector<TableRow> TableRows() {
  std::vector<TableRow> rows(4);
  rows[0].name = "condition range";
  rows[1].name = "near: square 448-480 px";
  rows[1].range.squareWidthPx = {448.0, 480.0};
  rows[2].name = "far: square 384-416 px";
  rows[2].range.squareWidthPx = {384.0, 416.0};
  rows[3].name = "steep: tilt 25-35, turn 5-8 degrees";
  rows[3].range.tiltDeg = {25.0, 35.0};
  rows[3].range.rotationDeg = {5.0, 8.0};
  // --hard skips the rows without this flag but does not renumber, so the steep row keeps the
  // seeds it has in a full run.
  rows[3].hard = true;
  return rows;
}

// The table the README shows: per row the sheets and what became of them, the conditions drawn,
// and how the confidence band did on these frames (none of which it was tuned on).
void PrintTable(const std::vector<TableRow>& rows, const std::vector<Tally>& tallies,
                const sheet::SheetOptions& sheet) {
  std::printf(
      "\n%d questions, %d options; square width in frame pixels (frame 640 wide), "
      "tilt and turn in degrees, min / median / max of the frames drawn\n\n",
      sheet.questions, sheet.options);
  std::printf(
      "| conditions | sheets | read right | wrong score | not located | uncertain | "
      "square width | tilt | turn |\n|---|---|---|---|---|---|---|---|---|\n");
  // Rows and tallies are matched by index alone, so both lists need the same length and order.
  for (size_t r = 0; r < rows.size(); ++r) {
    const Tally& t = tallies[r];
    // A row that --hard left out has no frames. It is dropped here, before spreads and shares are
    // taken of nothing.
    if (t.frames == 0) continue;
    const Spread w = SpreadOf(t.squareWidths), tilt = SpreadOf(t.tilts), turn = SpreadOf(t.turns);
    // Read right, wrong score and uncertain are counted over all the row's sheets, and those not
    // located are the rest after the located ones. A sheet can be in two columns, such as wrong
    // score and uncertain, so the counts need not add up to the number of sheets.
    std::printf(
        "| %s | %d | %d (%.1f %%) | %d | %d | %d (%.1f %%) | %.0f / %.0f / %.0f | "
        "%.0f / %.0f / %.0f | %.1f / %.1f / %.1f |\n",
        rows[r].name, t.frames, t.rightSheets, Share(t.rightSheets, t.frames), t.wrongScore,
        t.frames - t.located, t.uncertain, Share(t.uncertain, t.frames), w.min, w.median, w.max,
        tilt.min, tilt.median, tilt.max, turn.min, turn.median, turn.max);
  }
  std::printf(
      "\n| conditions | read right and certain | misread yet certain | redraws | shrunk |\n"
      "|---|---|---|---|---|\n");
  // Judges the certainty by two fractions with different bases: the certain ones among the sheets
  // read right, and the certain ones among the located sheets that were misread. With 495 located
  // and 490 read right the second is a count out of 5. Sheets that were not located are in
  // neither.
  for (size_t r = 0; r < rows.size(); ++r) {
    const Tally& t = tallies[r];
    if (t.frames == 0) continue;
    std::printf("| %s | %d of %d (%.1f %%) | %d of %d | %d | %d |\n", rows[r].name, t.rightCertain,
                t.rightSheets, Share(t.rightCertain, t.rightSheets), t.misreadCertain,
                t.located - t.rightSheets, t.redraws, t.shrunk);
  }
}

// Draws `sheets` sheets that print the orientation mark over the condition range, shows each the
// right way and turned by 180 degrees (the same desk, light and camera), and prints what the
// still-picture route and the camera's pass made of them.
int PlayTurned(const sheet::SheetOptions& options, int sheets, bool verbose) {
  // The caller's options are copied because the mark is printed here whatever the command line
  // asked for.
  sheet::SheetOptions marked = options;
  marked.orientationMark = sheet::OrientationMarkPrint::kPrinted;
  std::string error;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(marked, &error);
  const std::optional<OrientationMark> mark =
      layout ? sheet::TemplateOrientationMark(*layout) : std::nullopt;
  // There are two ways to fail: the layout cannot be made, which fills `error`, or it was made but
  // gives no mark, which leaves `error` empty. The message below tells them apart by that.
  if (!layout || !mark) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n",
                 error.empty() ? "no orientation mark" : error.c_str());
    return 2;
  }
  TemplateExtras extras;
  extras.orientationMark = mark;
  // When the layout names no shift for turned sheets, a default-made one is used instead.
  extras.turnedShift = sheet::TemplateTurnedShift(*layout).value_or(TurnedShift{});
  // The page is drawn once and photographed again for each frame, since the layout does not change
  // within the run.
  const sim::PagePicture page = sim::MakePagePicture(*layout);
  QuestionList questions = sheet::TemplateQuestions(*layout);
  cv::RNG keyRng(kMeasureSeed);  // the key of every measurement
  SampleKey(questions, keyRng);

  // [way][route]: way 0 right, 1 turned; route 0 still picture, 1 camera pass.
  RouteTally tallies[2][2];
  Tally drawnTally;  // the conditions drawn, for the spreads
  // One set of work buffers is handed to both routes for each frame, so the two readings must run
  // one after the other.
  FrameWorkSet work;
  for (int i = 0; i < sheets; ++i) {
    const uint64_t seed = kTurnedSeed + static_cast<uint64_t>(i);
    cv::RNG rng(seed);
    const std::vector<int> answers = SampleAnswers(*layout, rng);
    const DrawnConditions drawn = SampleConditions(ConditionRange{}, *layout, rng);
    // Counted once for each sheet and not for each showing, so the spreads and the redraws below
    // refer to sheets.
    CountDrawn(drawnTally, drawn);
    sim::SheetAnswers marks;
    marks.marks = answers;
    for (int way = 0; way < 2; ++way) {
      sim::PhotoConditions c = drawn.conditions;
      // Turned on the desk by half a turn: the square covers the same place in the frame.
      if (way == 1) c.rotationDeg += 180.0;
      const cv::Mat frame = sim::SimulatePhoto(page, *layout, marks, c, seed);
      // Both routes read the very same frame, so a difference between them comes from the route.
      // The still picture gets the mark and the shift for turned sheets, the camera's pass the
      // mark alone.
      const RouteResult still = StillRoute(frame, questions, answers, extras, work);
      const RouteResult camera = CameraRoute(frame, questions, answers, *mark, work);
      Count(tallies[way][0], still, seed);
      Count(tallies[way][1], camera, seed);
      // A wrong score is printed even without --verbose, so a run that ends with exit code 1 also
      // names the seeds that caused it.
      if (verbose || still.wrongScore || camera.wrongScore) {
        std::printf("  %llu %s: still %s%s%s%s%s, camera %s%s%s%s | %s\n",
                    static_cast<unsigned long long>(seed), way == 0 ? "right way" : "turned",
                    still.status.c_str(), still.gradedTurned ? " (graded turned)" : "",
                    still.scored && !still.readRight ? ", misread" : "",
                    still.wrongScore ? ", WRONG SCORE" : "", still.uncertain ? ", uncertain" : "",
                    camera.status.c_str(), camera.scored && !camera.readRight ? ", misread" : "",
                    camera.wrongScore ? ", WRONG SCORE" : "", camera.uncertain ? ", uncertain" : "",
                    Describe(c).c_str());
      }
    }
  }
  const Spread w = SpreadOf(drawnTally.squareWidths), tilt = SpreadOf(drawnTally.tilts),
               turn = SpreadOf(drawnTally.turns);
  // The last seed is the first + sheets - 1: 100 sheets from 7000001 on end at 7000100. This needs
  // at least one sheet, which Run makes sure of before it calls.
  std::printf(
      "\nsheets with the orientation mark, %d questions, %d options, seeds %llu..%llu, over the "
      "condition range (square %.0f / %.0f / %.0f px, tilt %.0f / %.0f / %.0f, turn %.1f / %.1f "
      "/ %.1f degrees, min / median / max; %d redraws, %d shrunk); each shown the right way and "
      "turned by 180 degrees\n\n",
      options.questions, options.options, static_cast<unsigned long long>(kTurnedSeed),
      static_cast<unsigned long long>(kTurnedSeed + static_cast<uint64_t>(sheets) - 1), w.min,
      w.median, w.max, tilt.min, tilt.median, tilt.max, turn.min, turn.median, turn.max,
      drawnTally.redraws, drawnTally.shrunk);
  std::printf(
      "| sheet shown | route | sheets | scored | graded turned | read right | wrong score | "
      "uncertain | wrong yet certain | marks off their windows (dx, dy px) | not scored "
      "(status: sheets) |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|\n");
  // The loops go by route first, so the two rows of one route stand together and can be compared,
  // although the tallies are indexed by way first.
  for (int route = 0; route < 2; ++route) {
    for (int way = 0; way < 2; ++way) {
      const RouteTally& t = tallies[way][route];
      // Lists why sheets got no score, as statuses with their counts and a comma between them. The
      // table shows a dash when the list stays empty.
      std::string unscored;
      for (const auto& [status, n] : t.unscored) {
        unscored +=
            (unscored.empty() ? "" : ", ") + std::string("`") + status + "` " + std::to_string(n);
      }
      // The mean is taken over the scored sheets. Without one the offset is shown as zero, since
      // dividing by zero would print nan.
      const cv::Point2d offset =
          t.scored == 0 ? cv::Point2d() : t.fillOffsetSum / static_cast<double>(t.scored);
      std::printf(
          "| %s | %s | %d | %d | %d | %d (%.1f %%) | %d | %d (%.1f %%) | %d | %+.2f, %+.2f | %s "
          "|\n",
          way == 0 ? "right way" : "turned 180 degrees",
          route == 0 ? "still picture" : "camera pass", t.sheets, t.scored, t.gradedTurned,
          t.readRight, Share(t.readRight, t.sheets), t.wrongScore, t.uncertain,
          Share(t.uncertain, t.sheets), t.wrongCertain, offset.x, offset.y,
          unscored.empty() ? "-" : unscored.c_str());
    }
  }
  // Counts wrong scores over both ways and both routes, including those marked uncertain. This is
  // stricter than the hard-light run, which fails only on frames that are wrong and yet certain.
  int wrong = 0;
  for (const auto& byWay : tallies) {
    for (const RouteTally& t : byWay) wrong += t.wrongScore;
  }
  return wrong == 0 ? 0 : 1;
}

// Draws `sheets` sheets with a form block of four forms (and the options' number block) over the
// condition range, each with one form filled in or on purpose none or two, and prints what the
// reader made of every sheet's form. Fails when a form was taken wrong, or a sheet without one
// plain form was not sent to a look.
int PlayForms(const sheet::SheetOptions& options, int sheets, bool verbose) {
  // The number of forms is set here and not taken from the command line; questions and options
  // stay as the caller gave them.
  sheet::SheetOptions withForms = options;
  withForms.forms = kMaxForms;
  std::string error;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(withForms, &error);
  if (!layout) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
    return 2;
  }
  TemplateExtras extras;
  // The still route gets the number columns and the form block, so it reads the sheet with both
  // blocks present. The camera's route below is handed the form block alone.
  extras.numberColumns = sheet::TemplateNumberColumns(*layout);
  extras.formBlock = sheet::TemplateFormBlock(*layout);
  const sim::PagePicture page = sim::MakePagePicture(*layout);
  QuestionList questions = sheet::TemplateQuestions(*layout);
  cv::RNG keyRng(kMeasureSeed);
  SampleKey(questions, keyRng);
  FormTally tallies[2];  // the still picture, the camera's pass
  Tally drawnTally;
  FrameWorkSet work;
  for (int i = 0; i < sheets; ++i) {
    const uint64_t seed = kFormsSeed + static_cast<uint64_t>(i);
    cv::RNG rng(seed);
    sim::SheetAnswers marks;
    // Answers, then the form marks, then the conditions, all from one generator. The order fixes
    // which sheet belongs to a seed.
    marks.marks = SampleAnswers(*layout, rng);
    marks.formMarks = SampleFormMarks(kMaxForms, rng);
    const DrawnConditions drawn = SampleConditions(ConditionRange{}, *layout, rng);
    CountDrawn(drawnTally, drawn);
    const cv::Mat frame = sim::SimulatePhoto(page, *layout, marks, drawn.conditions, seed);
    // The places in this array, in `tallies` and in the printed names go together: 0 is the still
    // picture, 1 the camera's pass.
    const FormResult routes[2] = {ReadFrameForm(frame, questions, extras, work),
                                  ReadFrameFormLive(frame, questions, *extras.formBlock, work)};
    for (int route = 0; route < 2; ++route) {
      const FormResult& r = routes[route];
      FormTally& tally = tallies[route];
      // Count decides what a wrong form is. Comparing the number before and after the call tells
      // whether this frame was one, without writing that rule down a second time here.
      const int wrongBefore = tally.readWrong;
      Count(tally, marks.formMarks, r, seed);
      if (verbose || tally.readWrong > wrongBefore) {
        std::printf("  %llu %s: filled %d, %s %s%s%s | %s\n", static_cast<unsigned long long>(seed),
                    route == 0 ? "still" : "camera", marks.formMarks,
                    r.located ? "read" : "not located", r.located ? FormText(r.form).c_str() : "",
                    r.needsLook ? ", to a look" : "",
                    tally.readWrong > wrongBefore ? ", READ WRONG" : "",
                    Describe(drawn.conditions).c_str());
      }
    }
  }
  const Spread w = SpreadOf(drawnTally.squareWidths), tilt = SpreadOf(drawnTally.tilts);
  // The number of forms in this heading is plain text and does not follow kMaxForms, so a change
  // of that constant needs a change here too.
  std::printf(
      "\nsheets with a form block of 4 forms, %d questions, %d options, seeds %llu..%llu, over the "
      "condition range (square %.0f / %.0f / %.0f px, tilt %.0f / %.0f / %.0f degrees, min / "
      "median / max)\n\n",
      withForms.questions, withForms.options, static_cast<unsigned long long>(kFormsSeed),
      static_cast<unsigned long long>(kFormsSeed + static_cast<uint64_t>(sheets) - 1), w.min,
      w.median, w.max, tilt.min, tilt.median, tilt.max);
  std::printf(
      "| route | sheets | located | one form filled | read right | sent to a look | none or two "
      "filled | sent to a look | form read wrong |\n|---|---|---|---|---|---|---|---|---|\n");
  bool allGood = true;
  for (int route = 0; route < 2; ++route) {
    const FormTally& t = tallies[route];
    std::printf("| %s | %d | %d | %d | %d (%.1f %%) | %d | %d | %d of %d | %d |\n",
                route == 0 ? "still picture" : "camera pass", t.sheets, t.located, t.oneForm,
                t.readRight, Share(t.readRight, t.oneForm), t.sentToLook, t.unreadable,
                t.unreadableLook, t.unreadable, t.readWrong);
    // Both routes have to pass. Of ten sheets with none or two forms filled, nine sent to a look
    // are not enough. A sheet with one plain form that was sent to a look does not fail the run;
    // it only shows in the table.
    allGood = allGood && t.readWrong == 0 && t.unreadableLook == t.unreadable;
  }
  return allGood ? 0 : 1;
}

// What the command line asks for.
struct Options {
  // ReadOptions overwrites this with the parser's value, whose default is the text "500" given
  // with the option. A new default has to be entered there; changing it here alone has no effect
  // on the program.
  int frames = 500;
  uint64_t seed = kMeasureSeed;
  int sweepFrames = 0;       // 0: no sweep
  int confidenceFrames = 0;  // set: study the confidence band instead of measuring
  int confidenceHardFrames = 400;
  std::string only;
  std::string dumpDir;
  std::string demoDir;     // set: write the demo instead of measuring
  int sequenceSheets = 0;  // set: play reading sessions instead of measuring frames
  int turnedSheets = 0;    // set: show marked sheets both ways round instead of measuring frames
  int formSheets = 0;      // set: read the form block of sheets instead of measuring frames
  int coveredSheets = 0;   // set: show sheets clean and covered instead of measuring frames
  bool coveredTuning = false;
  int coveredPasses = 6;
  int hardLightFrames = 0;  // set: frames in hard light instead of the table
  int hardLightFrom = 0;
  // ReadOptions fills in the frame counts and switches. The verbose flag and the dump directory
  // are shared with other modes and are copied in by Run.
  ShapeOptions shapes;  // set: lens, crease, bow or combined frames instead of measuring frames
  int sessionSheets = 10;
  int firstSession = 0;
  double tiltMax = 90.0;  // caps the condition range's tilt of the sessions
  int idDigits = 8;       // every other session's sheets carry a number block this wide
  bool tuningSessions = false;
  bool hardTuningSessions = false;
  // One entry for each number given to --doubtful-passes. It stays empty without that option and
  // is handed on like that.
  std::vector<TrackerOptions> rules;  // sessions: the tracker's rules to compare
  bool verbose = false;
  bool hard = false;
  sheet::SheetOptions sheet;
};

// Reads the command line into options; false, with the reason, on a value it does not know.
bool ReadOptions(const QCoreApplication& app, Options& o, std::string* error) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Grades simulated camera frames of a Quorvel sheet through the reader and reports, per "
      "row of conditions, the sheets read right, scored wrong, not located and uncertain, with "
      "the conditions actually drawn.\n\n"
      "Condition range (every frame, and every session's camera, draws each value): square "
      "384-480 px wide (60-75 % of the frame's 640), tilt 0-35 degrees, turn -8..8, blur sigma "
      "0-1 px, noise sigma 1-5 levels, JPEG quality 60-95, paper brightness 65-95 %, light "
      "falling 0-40 % across the frame, a 20-50 % shadow in half of them, 0-12 objects on the "
      "desk, pencil (darkness 0.55-0.9) or pen (30 %), strokes up to 0.6 mm outside the box. A "
      "draw whose square does not fit 14 px inside the frame is drawn again.\n\n"
      "Seeds: the table's row r uses seeds S + r * 100000 (S = --seed, default 3000001), the "
      "one-factor sweeps 4000001.., the reading sessions 5000001.., the turned sheets "
      "7000001... The frames the confidence band and the read insets were tuned on "
      "(--confidence: 1000001.. and 2000001..) and the sessions the sheet tracker was tuned on "
      "(6000001..) are never measured: a --seed that reaches them is refused. Covered sheets "
      "(--covered) are measured on seeds 8000001.. and the cover check was tuned on 8500001..; "
      "a --seed that reaches the latter is refused too."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption frames("frames", "Frames per row of the table (default 500).", "N",
                                  "500");
  const QCommandLineOption seed("seed", "First seed of the table (default 3000001).", "S",
                                "3000001");
  const QCommandLineOption questions("questions", "Questions on the sheet (default 100).", "N",
                                     "100");
  const QCommandLineOption options("options", "Options per question (default 4).", "K", "4");
  const QCommandLineOption sweep("sweep", "Also vary one condition at a time, N frames each.", "N");
  const QCommandLineOption dump("dump", "Write frames not read right into DIR.", "DIR");
  const QCommandLineOption demo("write-demo", "Write the demo sheet, key and frames into DIR.",
                                "DIR");
  const QCommandLineOption verbose("verbose", "Print every frame's outcome and conditions.");
  const QCommandLineOption design("design", "Try other design values: name=value,...", "LIST");
  const QCommandLineOption hard("hard", "Only the table's steep row (tilt 25-35, turn 5-8).");
  const QCommandLineOption only("only", "Sweep only the conditions whose name holds TEXT.", "TEXT");
  const QCommandLineOption confidence(
      "confidence", "Study the reading-confidence band on N frames of the condition range.", "N");
  const QCommandLineOption confidenceHard(
      "confidence-hard", "Hard frames for the confidence study (default 400).", "N", "400");
  const QCommandLineOption sequence(
      "sequence",
      "Play reading sessions frame by frame at the loop's pace through the reading pass and the "
      "sheet tracker until N sheets were laid down (an empty desk; each sheet laid down, pushed "
      "straight, left lying, sometimes passed over by a hand or a shadow, taken away or covered "
      "by the next), and report the sheets recorded once, missed, recorded twice, recorded "
      "wrong and sent to \"needs a look\". Each session draws its camera from the condition "
      "range.",
      "N");
  const QCommandLineOption sessionSheets("session-sheets", "Sheets per session (default 10).", "N",
                                         "10");
  const QCommandLineOption firstSession(
      "first-session", "Start at session K (seed 5000001 + K), to share a run between processes.",
      "K", "0");
  const QCommandLineOption tiltMax(
      "tilt-max", "Sessions: draw the camera's tilt only up to DEG degrees.", "DEG", "90");
  const QCommandLineOption turned(
      "turned",
      "Draw N sheets that print the orientation mark over the condition range (seeds "
      "7000001..), show each the right way and turned by 180 degrees, and report what the "
      "still-picture route (graded turned, with its score) and the camera's pass (\">upside "
      "down\", no score) made of them. Exits 1 if any sheet was scored wrong.",
      "N");
  const QCommandLineOption forms(
      "forms",
      "Draw N sheets with a form block of four forms over the condition range (seeds "
      "14000001..), each with one form filled in (90 %) or on purpose none or two, and report "
      "the forms read right, read wrong and sent to a look. Exits 1 if a form was read wrong or "
      "a sheet without one plain form was not sent to a look.",
      "N");
  const QCommandLineOption covered(
      "covered",
      "Draw N sheets over the condition range (seeds 8000001..), show each clean and under a "
      "hand, a pen and another sheet of paper, and report per cover what the still-picture route "
      "with the template picture's cover check and a recorded reading run of the sheet lying "
      "still made of them. Exits 1 if a covered sheet was scored wrong yet certain or recorded "
      "wrong.",
      "N");
  const QCommandLineOption coveredTuning(
      "covered-tuning", "Covered sheets: the seeds the cover check was tuned on (8500001..).");
  const QCommandLineOption coveredPasses(
      "covered-passes", "Covered sheets: passes of the recorded reading run (default 6).", "N",
      "6");
  const QCommandLineOption idDigits(
      "id-digits",
      "Sessions: every other session lays down sheets with a student-number block of N digits, "
      "each sheet with its own number filled in (default 8; 0: no number blocks).",
      "N", "8");
  const QCommandLineOption tuningSessions(
      "tuning-sessions",
      "Sessions: play the sessions the sheet tracker's rule was tuned on instead of the measured "
      "ones: KIND range (seeds 6000001.., the condition range) or hard (seeds 6500001.., blur "
      "0.9-1.4 px, tilt 28-40 degrees).",
      "KIND");
  const QCommandLineOption doubtfulPasses(
      "doubtful-passes",
      "Sessions: compare the sheet tracker with these numbers of uncertain passes before a "
      "reading needs a look, on the same frames (LIST: N,N,...).",
      "LIST");
  const QCommandLineOption lens(
      "lens",
      "Render N frames a row through the lens camera, flat sheets: the ideal pinhole (zero "
      "distortion, drawn by the lens renderer), k1 -0.08..+0.03 and -0.25..+0.05 (k2 paired as "
      "real lenses pair it, 55-65 degrees across), the published calibrations of eight webcams "
      "(one a 160-degree camera) in turn, and a k1 sweep -0.50..+0.05 reported in bins of 0.05 "
      "(seeds "
      "10000001.., row r from + r * 100000). The sheets 100x4, 60x4 and 40x3 in turn, square "
      "384-480 px wide and its whole outline 14 px inside the frame, tilt 0-25 degrees, the rest "
      "of the condition range; graded as quorvel-grade --as-camera grades them beside the "
      "template picture. Exits 1 if a wrong score is not flagged uncertain.",
      "N");
  const QCommandLineOption crease(
      "crease",
      "As --lens, N sheets with one straight crease at a random place and direction across the "
      "square, the halves 4-16 degrees apart (seeds 11000001..), reported by angle.",
      "N");
  const QCommandLineOption bow(
      "bow",
      "As --lens, N sheets bowed along their width or height, the edges lifted 2-10 mm (seeds "
      "12000001..), reported by lift.",
      "N");
  const QCommandLineOption combined(
      "combined",
      "As --lens, N frames a row through the published webcam lenses of sheets with a crease, "
      "and with a bow (seeds 13000001..).",
      "N");
  const QCommandLineOption tuning(
      "tuning",
      "--lens, --crease, --bow, --combined: the seeds kept for tuning (20000001.., 21000001.., "
      "22000001.., 23000001..) instead of the measuring ones.");
  const QCommandLineOption learnLens(
      "learn-lens",
      "--lens, --combined: the rows through the published webcam lenses also play a reading run "
      "per lens, which learns the lens from the located frames before (the reading loop's "
      "learner), and report how the frames after it read through it.");
  const QCommandLineOption hardLight(
      "hard-light",
      "Grade N frames in hard light (seeds 15000001..; with --tuning the tuning seeds "
      "24000001..): the condition range with the paper dim (brightness 35-65 %), blur sigma "
      "0.9-1.6 px, noise 1-7 levels, JPEG 50-90, light falling 20-60 % across, and in every "
      "frame a shadow 40-80 % deep whose straight edge (softened over 3-25 px) crosses the "
      "square's line; the square 10 px inside the frame. Reports located, read right, wrong and "
      "uncertain, and wrong yet certain by blur and by shadow depth. Exits 1 on a frame read "
      "wrong yet certain.",
      "N");
  const QCommandLineOption hardLightFrom(
      "hard-light-from", "--hard-light: start at frame K of its block, to share a run.", "K", "0");
  const QCommandLineOption onlyLens(
      "only-lens",
      "--lens, --combined: only the rows through the published webcam lenses, and of them only "
      "the frames through lens N (0-7, in the table's order), on their usual seeds.",
      "N");
  // An option must be added before the arguments are parsed, or the parser reports it as unknown.
  // An option declared above therefore also needs its place in one of these two lists.
  parser.addOptions({learnLens, onlyLens, hardLight, hardLightFrom});
  parser.addOptions({frames,       seed,       questions,      options,        sweep,
                     dump,         demo,       verbose,        design,         hard,
                     only,         confidence, confidenceHard, sequence,       sessionSheets,
                     firstSession, tiltMax,    idDigits,       tuningSessions, doubtfulPasses,
                     turned,       covered,    coveredTuning,  coveredPasses,  lens,
                     crease,       bow,        combined,       tuning,         forms});
  // parse() returns its errors, where process() would print them and end the program itself. This
  // lets main print the reason in the program's own form and exit with 2. In return, help has to
  // be handled by hand below.
  if (!parser.parse(app.arguments())) {
    *error = parser.errorText().toStdString();
    return false;
  }
  // showHelp prints the text and ends the program with code 0, so nothing after it runs.
  if (parser.isSet(help)) parser.showHelp(0);
  // The program takes no bare arguments. Refusing them catches a number whose option name was
  // forgotten, which would otherwise start a long run with the defaults.
  if (!parser.positionalArguments().isEmpty()) {
    *error = "unknown argument " + parser.positionalArguments().first().toStdString();
    return false;
  }
  // Every number is checked: the first one refused stops the reading.
  QString refused;
  // Reads one whole number between the two limits. Once a value has been refused, the calls that
  // follow check nothing and give 0, so `refused` keeps the first reason. Those zeros are not
  // used, because ReadOptions returns false. As the result is cast to int, `high` must fit into
  // one.
  const auto whole = [&](const QCommandLineOption& option, long long low, long long high) {
    long long value = 0;
    if (refused.isEmpty()) WholeNumberOf(parser, option, low, high, value, &refused);
    return static_cast<int>(value);
  };
  constexpr long long kMost = static_cast<long long>(kSeedBlock);  // frames or sheets of a run
  constexpr long long kRow = static_cast<long long>(kRowSeeds);    // the seeds of one table row

  // The limit is the distance between the first seeds of two rows, so a row cannot run into the
  // seeds of the next one.
  o.frames = whole(frames, 0, kRow);
  // Read on its own because `whole` returns an int, while a seed may be larger than that.
  long long firstSeed = 0;
  if (refused.isEmpty()) WholeNumberOf(parser, seed, 1, kMost * kMost, firstSeed, &refused);
  o.seed = static_cast<uint64_t>(firstSeed);
  o.sweepFrames = whole(sweep, 0, kRow);
  o.confidenceFrames = whole(confidence, 0, kMost);
  o.confidenceHardFrames = whole(confidenceHard, 0, kMost);
  o.only = parser.value(only).toStdString();
  o.dumpDir = parser.value(dump).toStdString();
  o.demoDir = parser.value(demo).toStdString();
  o.sequenceSheets = whole(sequence, 0, kMost);
  o.turnedSheets = whole(turned, 0, kMost);
  o.formSheets = whole(forms, 0, kMost);
  o.coveredSheets = whole(covered, 0, static_cast<long long>(kCoveredSheetsMost));
  o.coveredTuning = parser.isSet(coveredTuning);
  o.coveredPasses = whole(coveredPasses, 0, 1000);
  o.shapes.lensFrames = whole(lens, 0, kRow);
  o.shapes.creaseFrames = whole(crease, 0, kRow);
  o.shapes.bowFrames = whole(bow, 0, kRow);
  o.shapes.combinedFrames = whole(combined, 0, kRow);
  o.shapes.tuning = parser.isSet(tuning);
  o.hardLightFrames = whole(hardLight, 0, kRow);
  // The highest start leaves room for the largest --hard-light run, which is kRow frames, so start
  // and length together stay within one seed block.
  o.hardLightFrom = whole(hardLightFrom, 0, kMost - kRow);
  o.shapes.learnLens = parser.isSet(learnLens);
  // Lens 0 is a real choice, so -1 stands for no choice. The number is read only when the option
  // was given, as it has no default.
  o.shapes.onlyLens = parser.isSet(onlyLens) ? whole(onlyLens, 0, 7) : -1;
  o.sessionSheets = whole(sessionSheets, 1, 1000);
  o.firstSession = whole(firstSession, 0, kMost);
  if (refused.isEmpty()) NumberOf(parser, tiltMax, 0, 90, o.tiltMax, &refused);
  o.idDigits = whole(idDigits, 0, sheet::kMaxIdDigits);
  o.tuningSessions = parser.isSet(tuningSessions);
  // True only for the word "hard". The line above is set by the option being there at all, so both
  // are true for the hard sessions and only the first for the other kind.
  o.hardTuningSessions = parser.value(tuningSessions) == "hard";
  // 0x2c is the comma. Empty parts are skipped, so "4,,6" gives two rules, and leaving the option
  // out gives none.
  for (const QString& n : parser.value(doubtfulPasses).split(QChar(0x2c), Qt::SkipEmptyParts)) {
    // Each rule starts from the tracker's defaults and changes this one number, so the compared
    // trackers differ in nothing else.
    TrackerOptions rule;
    bool isNumber = false;
    rule.doubtfulPasses = n.toInt(&isNumber);
    // toInt reports a text that is not a number through the flag. The limits are checked here
    // because `whole` reads an option with a single number, not a list.
    if (!isNumber || rule.doubtfulPasses < 1 || rule.doubtfulPasses > 1000) {
      *error = "--doubtful-passes: " + n.toStdString() + " is not in 1..1000";
      return false;
    }
    o.rules.push_back(rule);
  }
  o.verbose = parser.isSet(verbose);
  o.hard = parser.isSet(hard);
  o.sheet.questions = whole(questions, 1, 1000);
  o.sheet.options = whole(options, 2, 4);
  // Stands after the last call of `whole`, because a refusal is only noted there and acted on
  // here. A new number option has to be read above this line, or its refusal would be lost.
  if (!refused.isEmpty()) {
    *error = refused.toStdString();
    return false;
  }
  // Links each name to a pointer to its member, so the loop below can set a value without a branch
  // for each name. A further design value needs one entry here.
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
    // "boxWidth=3.5" splits into the name and the number. value() gives an empty text for a
    // missing part, so "boxWidth" alone reaches the number check and is reported there, with no
    // index out of range.
    const QStringList kv = item.split('=');
    const auto found = kDesignValues.find(kv.value(0));
    if (found == kDesignValues.end()) {
      *error = "unknown design value " + kv.value(0).toStdString();
      return false;
    }
    bool isNumber = false;
    // The value is stored before the flag is checked. On a text that is no number the member holds
    // 0, but the function then returns false and main does not use the options.
    o.sheet.design.*(found->second) = kv.value(1).toDouble(&isNumber);
    if (!isNumber) {
      *error = "--design: " + kv.value(0).toStdString() + " needs a number, not '" +
               kv.value(1).toStdString() + "'";
      return false;
    }
  }
  return true;
}

// Measures (or writes the demo) as the options say; the program's exit code.
int Run(const Options& o) {
  std::string error;
  // The tests here and below set which mode wins when several are asked for: the first that
  // applies runs and the others are ignored. --write-demo together with --turned 100 writes the
  // demo only. The demo gets just the directory, so the sheet options have no effect on it.
  if (!o.demoDir.empty()) {
    if (!WriteDemo(o.demoDir, &error)) {
      std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (o.turnedSheets > 0) return PlayTurned(o.sheet, o.turnedSheets, o.verbose);
  if (o.formSheets > 0) return PlayForms(o.sheet, o.formSheets, o.verbose);
  // The four kinds of shape frames go through one call, so the sum only asks whether one of them
  // was wanted. The counts are not negative, as ReadOptions accepts nothing below 0.
  if (o.shapes.lensFrames + o.shapes.creaseFrames + o.shapes.bowFrames + o.shapes.combinedFrames >
      0) {
    ShapeOptions shapes = o.shapes;
    shapes.verbose = o.verbose;
    shapes.dumpDir = o.dumpDir;
    return PlayShapes(shapes);
  }
  if (o.hardLightFrames > 0) {
    // The members are filled by position: sheet, frames, first frame, tuning, verbose, dump
    // directory. Two ints and two bools stand side by side, so a swap would compile without a
    // word. --tuning is kept with the shape options but applies to this mode as well.
    return PlayHardLight(
        {o.sheet, o.hardLightFrames, o.hardLightFrom, o.shapes.tuning, o.verbose, o.dumpDir});
  }
  if (o.coveredSheets > 0) {
    return PlayCovered(
        {o.sheet, o.coveredSheets, o.coveredTuning, o.coveredPasses, o.verbose, o.dumpDir});
  }
  // The modes above make their own sheets or take none. From here on the work shares one layout,
  // and a sheet that cannot be made ends the run with 2.
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(o.sheet, &error);
  if (!layout) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
    return 2;
  }
  // The page and the questions come from the same layout as the one stored, so windows and printed
  // boxes match. The empty braces leave the dump directory unset until it is known to be wanted.
  Bench bench{*layout, sim::MakePagePicture(*layout), sheet::TemplateQuestions(*layout), {}};
  bench.verbose = o.verbose;
  if (!o.dumpDir.empty()) {
    bench.dumpDir = o.dumpDir;
    // Makes missing parent directories too and does nothing when the directory is already there.
    // It throws when it cannot create one, so such a run stops before the first frame.
    std::filesystem::create_directories(bench.dumpDir);
  }
  cv::RNG keyRng(kMeasureSeed);  // one key for every measurement
  // Has to come before the first Bench::Run, which grades against the key held in these questions.
  SampleKey(bench.questions, keyRng);

  if (o.confidenceFrames > 0) {
    StudyConfidence(bench, o.confidenceFrames, o.confidenceHardFrames);
    return 0;
  }
  if (o.sequenceSheets > 0) {
    return PlaySequences({o.sheet, o.idDigits, o.sequenceSheets, o.sessionSheets, o.firstSession,
                          o.tiltMax, o.tuningSessions, o.hardTuningSessions, o.verbose, o.rules});
  }
  const std::vector<TableRow> rows = TableRows();
  const uint64_t rowCount = rows.size();
  // Checks the whole stretch from the first row's first seed to the last row's last. With 4 rows
  // 100000 apart and 500 frames that is 3 * 100000 + 500 = 300500 seeds, so 3000001 to 3300500.
  // The gaps between rows count too, and so do the rows that --hard skips.
  if (TouchesTuningSeeds(o.seed, (rowCount - 1) * kRowSeeds + static_cast<uint64_t>(o.frames))) {
    std::fprintf(
        stderr, "quorvel-accuracy: seeds from %llu reach the tuning seeds (%llu.., %llu..)\n",
        static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(kConfidenceSeed),
        static_cast<unsigned long long>(kConfidenceHardSeed));
    return 2;
  }
  std::vector<Tally> tallies(rows.size());
  // With --frames 0 no row is measured and the table is left out, while a sweep asked for below
  // still runs.
  for (size_t r = 0; r < rows.size() && o.frames > 0; ++r) {
    if (o.hard && !rows[r].hard) continue;
    // The seeds follow from the row's index and not from how many rows were run before it, so a
    // row gives the same frames alone or in a full run.
    const uint64_t first = o.seed + r * kRowSeeds;
    for (int i = 0; i < o.frames; ++i) {
      bench.Run(
          first + static_cast<uint64_t>(i),
          [&](cv::RNG& rng) { return SampleConditions(rows[r].range, bench.layout, rng); },
          &tallies[r]);
    }
    std::printf("%s, seeds %llu..%llu:\n", rows[r].name, static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(first + static_cast<uint64_t>(o.frames) - 1));
    PrintTally("  frames", tallies[r]);
    // The offsets are fitted on the first row only, because it covers the whole condition range
    // and not one part of it. Under --hard that row is skipped and no calibration is printed.
    if (r == 0) PrintCalibration(tallies[r], bench.layout);
  }
  if (o.frames > 0) PrintTable(rows, tallies, o.sheet);
  if (o.sweepFrames > 0) Sweep(bench, o.sweepFrames, o.only);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Lets the program run on a machine without a display. Qt picks its platform when the
  // application object is made, so the variable has to be set before the next line. A value the
  // user has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Options options;
  std::string error;
  // A refused command line ends with 2, the same code as a sheet that cannot be made. Code 1 is
  // left for a measurement with a bad result or a demo that could not be written.
  if (!ReadOptions(app, options, &error)) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
    return 2;
  }
  return Run(options);
}
