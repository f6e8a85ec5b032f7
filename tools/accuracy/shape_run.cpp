/*
 * Plays simulated photos of three answer sheets through the grading route and prints what became
 * of them. Modes builds a table in which each row holds a function drawing one frame's lens and
 * paper; PlayShapes walks that table, seeds a generator per frame, samples the conditions,
 * renders, grades and tallies. The drawn values travel beside the conditions in a ShapeDrawn,
 * which feeds the spreads and the bins. One FrameWorkSet serves all frames, so whatever a pass
 * changes in it must be put back before the next. Tables are printed once all rows of a mode have
 * been played.
 */
#include "tools/accuracy/shape_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "engine/frame_pipeline.h"
#include "engine/still_picture.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "template/frame_size.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/covered_run.h"
#include "tools/accuracy/seed_ranges.h"
#include "tools/accuracy/turned_run.h"
#include "tools/accuracy/webcam_lenses.h"

namespace quorvel::accuracy {

namespace {

// One of the project's sheets with what quorvel-grade finds beside its template file.
struct GradedSheet {
  SheetKind kind;
  TemplateExtras extras;
  CoverReference cover;
};

// Gives nothing when the sheet kind or its cover reference cannot be made; only the second case
// prints a message here.
std::optional<GradedSheet> MakeGradedSheet(int questions, int options) {
  sheet::SheetOptions o;
  o.questions = questions;
  o.options = options;
  std::optional<SheetKind> kind = MakeSheetKind(o);
  if (!kind) return std::nullopt;
  // The kind is moved in first, so everything after this must read g.kind and no longer the
  // emptied optional.
  GradedSheet g{std::move(*kind), {}, {}};
  g.extras = LayoutExtras(g.kind.layout);
  if (!TemplateCoverReference(g.kind.layout, g.kind.questions, g.extras, g.cover)) {
    std::fprintf(stderr, "quorvel-accuracy: the template picture cannot be made\n");
    return std::nullopt;
  }
  return g;
}

// What one frame's lens and paper were drawn as.
struct ShapeDrawn {
  // Zero in these fields means not drawn, which PlayShapes relies on when it decides which values
  // enter a row's spreads.
  double k1 = 0.0;
  double k2 = 0.0;
  int lens = -1;  // index into PublishedLenses, or -1
  double creaseDeg = 0.0;
  double bowMm = 0.0;
};

// Bins of a drawn value (the lower edges, a last bin for the rest).
struct Bins {
  const char* what = nullptr;  // nullptr: the row has no bins
  // Ascending, and at least two when the row has bins: the label of the last bin takes its width
  // from the first two edges.
  std::vector<double> edges;
  std::function<double(const ShapeDrawn&)> value;
  // A printf format for one double; it is used twice in a bin's label, for the lower and the upper
  // edge.
  const char* format = "%g";
};

// One row of a mode: its conditions and how to draw the frame's lens and paper.
struct ShapeRow {
  const char* name;
  // The frame index picks the published lens and the sheet's layout, so it has to be the same
  // index PlayShapes uses to choose the sheet it renders.
  std::function<void(sim::PhotoConditions&, cv::RNG&, int frame, ShapeDrawn&)> draw;
  Bins bins;
  bool lensBins = false;  // bins per published lens
};

// One command line mode. A frame count of zero or less leaves the mode out, and its rows take
// consecutive seed ranges starting at the seed or the tuning seed.
struct ModeRows {
  const char* flag;
  int frames;
  uint64_t seed;
  uint64_t tuningSeed;
  std::vector<ShapeRow> rows;
};

// The lens camera without distortion: the same three-dimensional renderer as the lens rows.
void IdealLens(sim::PhotoConditions& c) {
  // Replaces the whole lens camera, clearing any distortion set before, so callers set their
  // coefficients after this call.
  c.lens = sim::LensCamera{};
  c.lens.on = true;
}

// A radial lens of k1 drawn from lo..hi with its paired k2, seeing 55 to 65 degrees across.
void DrawK1(sim::PhotoConditions& c, cv::RNG& rng, double lo, double hi, ShapeDrawn& d) {
  IdealLens(c);
  c.focalPx = sim::FocalForFieldOfView(rng.uniform(55.0, 65.0));
  // The coefficient is kept in d as well as in the conditions, because the tables and bins read
  // only d.
  d.k1 = rng.uniform(lo, hi);
  d.k2 = PairedK2(d.k1);
  c.lens.distortion.k1 = d.k1;
  c.lens.distortion.k2 = d.k2;
}

// Takes the lenses in turn and draws nothing at random: with eight lenses, frame 11 gets index 3.
// It sets the lens and the focal length and leaves the paper alone, so it combines with a crease
// or a bow.
void UsePublished(sim::PhotoConditions& c, int frame, ShapeDrawn& d) {
  const std::vector<PublishedLens>& lenses = PublishedLenses();
  d.lens = frame % static_cast<int>(lenses.size());
  const PublishedLens& lens = lenses[static_cast<size_t>(d.lens)];
  c.lens = CameraOf(lens);
  c.focalPx = lens.fx;
  d.k1 = lens.distortion.k1;
  d.k2 = lens.distortion.k2;
}

// The lamp a bent sheet's parts face more or less: from any side, 45 to 75 degrees high.
void DrawLamp(sim::PhotoConditions& c, cv::RNG& rng) {
  c.paper.lightBearingDeg = rng.uniform(0.0, 360.0);
  c.paper.lightElevationDeg = rng.uniform(45.0, 75.0);
}

// A straight fold anywhere across the square, at any direction, 4 to 16 degrees; the halves share
// the angle evenly or one lies flat, and the fold is rounded over 1 to 5 mm.
void DrawCrease(sim::PhotoConditions& c, cv::RNG& rng, const sheet::SheetLayout& layout,
                ShapeDrawn& d) {
  const sheet::RectMm& q = layout.square;
  c.paper.kind = sim::PaperKind::kCrease;
  // The fold passes through a point in the middle 60 percent of the square each way: a square
  // starting at 20 mm and 100 mm wide gets it between 40 and 80 mm across.
  c.paper.originMm = {q.x + rng.uniform(0.2, 0.8) * q.w, q.y + rng.uniform(0.2, 0.8) * q.h};
  c.paper.directionDeg = rng.uniform(0.0, 360.0);
  c.paper.creaseDeg = d.creaseDeg = rng.uniform(4.0, 16.0);
  c.paper.creaseShare = rng.uniform(0.5, 1.0);
  c.paper.roundMm = rng.uniform(1.0, 5.0);
  DrawLamp(c, rng);
}

// The sheet curled along its width or its height, the two edges lifted 2 to 10 mm.
void DrawBow(sim::PhotoConditions& c, cv::RNG& rng, const sheet::SheetLayout& layout,
             ShapeDrawn& d) {
  c.paper.kind = sim::PaperKind::kBow;
  // The curl is centred within 15 mm of the page's middle each way, on the page and not on the
  // square as for the crease.
  c.paper.originMm = {layout.pageWidth / 2.0 + rng.uniform(-15.0, 15.0),
                      layout.pageHeight / 2.0 + rng.uniform(-15.0, 15.0)};
  // An even choice between the two page directions, then up to 5 degrees off it, so a bow runs for
  // example at 87 or at -3 degrees.
  c.paper.directionDeg = (rng.uniform(0.0, 1.0) < 0.5 ? 0.0 : 90.0) + rng.uniform(-5.0, 5.0);
  c.paper.liftMm = d.bowMm = rng.uniform(2.0, 10.0);
  DrawLamp(c, rng);
}

Bins K1Bins() {
  Bins b;
  b.what = "k1";
  // The bound lies just under 0.05 so that rounding in the repeated addition cannot let in a
  // further edge there. The edges run from -0.50 to 0.00, eleven in all, and the last bin covers
  // 0.00 to +0.05.
  for (double e = -0.5; e < 0.0499; e += 0.05) b.edges.push_back(e);
  b.value = [](const ShapeDrawn& d) { return d.k1; };
  b.format = "%+.2f";
  return b;
}

// The crease and bow rows keep a reference to `sheets` through layoutOf, so that vector must
// outlive the returned modes.
std::vector<ModeRows> Modes(const ShapeOptions& o, const std::vector<GradedSheet>& sheets) {
  // The layout differs per frame; the draws that need it take the frame's sheet.
  const auto layoutOf = [&sheets](int frame) -> const sheet::SheetLayout& {
    // Must stay the same choice as in PlayShapes, or a fold would be placed by another sheet's
    // square than the one rendered.
    return sheets[static_cast<size_t>(frame) % sheets.size()].kind.layout;
  };
  // The last bin, from 13, is labelled up to 16 by the width of the first, which matches the
  // largest angle DrawCrease gives.
  Bins crease{
      "crease angle (degrees)", {4, 7, 10, 13}, [](const ShapeDrawn& d) { return d.creaseDeg; }};
  Bins bow{"edges lifted (mm)", {2, 4, 6, 8}, [](const ShapeDrawn& d) { return d.bowMm; }};
  std::vector<ModeRows> modes;
  // A row's place in its list fixes its seeds, so a row put in front of others changes the frames
  // of those after it; new rows belong at the end.
  modes.push_back({"--lens",
                   o.lensFrames,
                   kLensSeed,
                   kLensTuningSeed,
                   {{"ideal pinhole camera (lens renderer), flat sheet",
                     [](sim::PhotoConditions& c, cv::RNG&, int, ShapeDrawn&) { IdealLens(c); },
                     {},
                     false},
                    {"lens k1 -0.08..+0.03 with its k2 (a good webcam)",
                     [](sim::PhotoConditions& c, cv::RNG& rng, int, ShapeDrawn& d) {
                       DrawK1(c, rng, -0.08, 0.03, d);
                     },
                     {},
                     false},
                    {"lens k1 -0.25..+0.05 with its k2",
                     [](sim::PhotoConditions& c, cv::RNG& rng, int, ShapeDrawn& d) {
                       DrawK1(c, rng, -0.25, 0.05, d);
                     },
                     {},
                     false},
                    {"published calibrations of eight webcams",
                     [](sim::PhotoConditions& c, cv::RNG&, int frame, ShapeDrawn& d) {
                       UsePublished(c, frame, d);
                     },
                     {},
                     true},
                    {"k1 sweep -0.50..+0.05 with its k2",
                     [](sim::PhotoConditions& c, cv::RNG& rng, int, ShapeDrawn& d) {
                       // The range has to agree with the edges in K1Bins, since values outside
                       // them would be counted in the first or last bin.
                       DrawK1(c, rng, -0.5, 0.05, d);
                     },
                     K1Bins(), false}}});
  modes.push_back({"--crease",
                   o.creaseFrames,
                   kCreaseSeed,
                   kCreaseTuningSeed,
                   {{"one crease across the sheet, 4-16 degrees (no lens distortion)",
                     [layoutOf](sim::PhotoConditions& c, cv::RNG& rng, int frame, ShapeDrawn& d) {
                       IdealLens(c);
                       DrawCrease(c, rng, layoutOf(frame), d);
                     },
                     crease, false}}});
  modes.push_back({"--bow",
                   o.bowFrames,
                   kBowSeed,
                   kBowTuningSeed,
                   {{"sheet bowed, edges lifted 2-10 mm (no lens distortion)",
                     [layoutOf](sim::PhotoConditions& c, cv::RNG& rng, int frame, ShapeDrawn& d) {
                       IdealLens(c);
                       DrawBow(c, rng, layoutOf(frame), d);
                     },
                     bow, false}}});
  modes.push_back({"--combined",
                   o.combinedFrames,
                   kCombinedSeed,
                   kCombinedTuningSeed,
                   {{"published webcam lens and a crease 4-16 degrees",
                     [layoutOf](sim::PhotoConditions& c, cv::RNG& rng, int frame, ShapeDrawn& d) {
                       UsePublished(c, frame, d);
                       DrawCrease(c, rng, layoutOf(frame), d);
                     },
                     {},
                     true},
                    {"published webcam lens and a bow of 2-10 mm",
                     [layoutOf](sim::PhotoConditions& c, cv::RNG& rng, int frame, ShapeDrawn& d) {
                       UsePublished(c, frame, d);
                       DrawBow(c, rng, layoutOf(frame), d);
                     },
                     {},
                     true}}});
  return modes;
}

// The conditions the lens rows are drawn from: the accuracy program's range with the camera
// tilted 0 to 25 degrees.
ConditionRange ShapeRange() {
  // Only the tilt is narrowed here; the other ranges keep their defaults.
  ConditionRange r;
  r.tiltDeg = {0.0, 25.0};
  return r;
}

// The k1, crease and bow lists hold only frames for which such a value was drawn, so they can be
// shorter than the row's frame count.
struct RowTally {
  RouteTally route;
  std::vector<double> k1, creaseDeg, bowMm, widths, tilts;
  int redraws = 0;
  int shrunk = 0;
};

// The frames whose square was found: graded, or refused for what the straightened sheet showed.
int Located(const RouteTally& t) {
  // With 90 scored, 3 covered and 2 lacking the orientation mark this gives 95; frames with
  // another status count as not located.
  int located = t.scored;
  for (const char* status : {kStatusCovered, kStatusNoOrientationMark}) {
    const auto it = t.unscored.find(status);
    if (it != t.unscored.end()) located += it->second;
  }
  return located;
}

std::string NotGraded(const RouteTally& t) {
  std::string text;
  for (const auto& [status, n] : t.unscored) {
    text += (text.empty() ? "" : ", ") + std::string("\"") + status + "\" " + std::to_string(n);
  }
  return text.empty() ? "-" : text;
}

// Minimum, median and maximum, each in the given format: "%.1f" becomes "%.1f / %.1f / %.1f". An
// empty list gives a dash before SpreadOf is asked.
std::string SpreadText(const std::vector<double>& values, const char* format) {
  if (values.empty()) return "-";
  const Spread s = SpreadOf(values);
  char buf[96];
  const std::string f = std::string(format) + " / " + format + " / " + format;
  std::snprintf(buf, sizeof buf, f.c_str(), s.min, s.median, s.max);
  return buf;
}

}  // namespace

int PlayShapes(const ShapeOptions& o) {
  std::vector<GradedSheet> sheets;
  // All three sheets are made before any frame is rendered, so a sheet that fails ends the run
  // with 2 and no partial tables.
  for (const auto& [questions, options] : {std::pair{100, 4}, std::pair{60, 4}, std::pair{40, 3}}) {
    std::optional<GradedSheet> k = MakeGradedSheet(questions, options);
    if (!k) return 2;
    sheets.push_back(std::move(*k));
  }
  // Made up front because imwrite does not create missing folders.
  if (!o.dumpDir.empty()) std::filesystem::create_directories(o.dumpDir);
  const ConditionRange range = ShapeRange();
  FrameWorkSet work;
  work.Create(kFrameWidth, kFrameHeight);
  int wrongCertain = 0;
  for (const ModeRows& mode : Modes(o, sheets)) {
    if (mode.frames <= 0) continue;
    // Capped at the seeds set aside for a row; more frames would run into the next row's seeds and
    // repeat its random draws.
    const int frames = std::min<int>(mode.frames, static_cast<int>(kRowSeeds));
    const uint64_t block = o.tuning ? mode.tuningSeed : mode.seed;
    std::vector<RowTally> tallies(mode.rows.size());
    // Per row, per bin (lens index or value bin): its label and tally, in the bins' order.
    std::vector<std::map<int, std::pair<std::string, RouteTally>>> bins(mode.rows.size());
    // Per row through the published lenses, with --learn-lens: a reading run per lens.
    std::vector<std::optional<LensRuns>> runs(mode.rows.size());
    for (size_t r = 0; r < mode.rows.size(); ++r) {
      const ShapeRow& row = mode.rows[r];
      const uint64_t first = block + r * kRowSeeds;
      if (o.learnLens && row.lensBins) runs[r].emplace(cv::Size(kFrameWidth, kFrameHeight));
      // A row passed over here still appears in the table, with zero frames.
      if (o.onlyLens >= 0 && !row.lensBins) continue;
      for (int i = 0; i < frames; ++i) {
        // The same remainder as in UsePublished, so the frames kept are those seen through that
        // lens: for lens 3 of eight, frames 3, 11, 19 and so on.
        if (o.onlyLens >= 0 && i % static_cast<int>(PublishedLenses().size()) != o.onlyLens)
          continue;
        const uint64_t seed = first + static_cast<uint64_t>(i);
        const GradedSheet& graded = sheets[static_cast<size_t>(i) % sheets.size()];
        const SheetKind& sheet = graded.kind;
        // A fresh generator per frame makes each frame independent of those played before it,
        // which is why skipping some leaves the others unchanged. The answers are drawn before the
        // conditions; swapping the two would change every frame.
        cv::RNG rng(seed);
        const std::vector<int> answers = SampleAnswers(sheet.layout, rng);
        ShapeDrawn shape;
        const DrawnConditions drawn =
            SampleConditions(range, sheet.layout, rng, [&](sim::PhotoConditions& c, cv::RNG& g) {
              // Cleared inside the callback, so if the conditions are drawn again nothing of an
              // earlier draw stays behind.
              shape = ShapeDrawn{};
              row.draw(c, g, i, shape);
            });
        sim::SheetAnswers sheetAnswers;
        sheetAnswers.marks = answers;
        const cv::Mat frame =
            sim::SimulatePhoto(sheet.page, sheet.layout, sheetAnswers, drawn.conditions, seed);
        // Graded with no learnt lens in the work set; this result alone goes into the row's
        // tallies and bins.
        const RouteResult result =
            GraderRoute(frame, sheet.questions, answers, graded.extras, graded.cover, work);
        if (runs[r]) {
          // The frame once more through the lens learnt from the frames before it, as a reading
          // run's later passes see it; its uncorrected pass's sides teach the run.
          const std::optional<LensModel> learnt = runs[r]->Learnt(shape.lens);
          // Copied before the second grading, which uses the same work set and could overwrite the
          // sides.
          const SquareSides sides = work.sides;
          std::optional<RouteResult> through;
          if (learnt) {
            work.lens = *learnt;
            through =
                GraderRoute(frame, sheet.questions, answers, graded.extras, graded.cover, work);
            // Without this reset the next frame's first pass would go through this frame's learnt
            // lens.
            work.lens = LensModel{};
          }
          // Comes after Learnt so that a frame never helps to correct itself; `through` is empty
          // while nothing has been learnt for this lens.
          runs[r]->Count(shape.lens, sides, result, through);
        }
        RowTally& t = tallies[r];
        Count(t.route, result, seed);
        t.redraws += drawn.redraws;
        if (drawn.shrunk) ++t.shrunk;
        t.widths.push_back(drawn.conditions.squareWidthPx);
        t.tilts.push_back(drawn.conditions.tiltDeg);
        // A published lens counts even if its k1 were zero, while the undistorted camera's frames
        // stay out of the spread.
        if (drawn.conditions.lens.distortion.k1 != 0.0 || shape.lens >= 0) t.k1.push_back(shape.k1);
        if (shape.creaseDeg > 0.0) t.creaseDeg.push_back(shape.creaseDeg);
        if (shape.bowMm > 0.0) t.bowMm.push_back(shape.bowMm);
        if (row.lensBins) {
          auto& bin = bins[r][shape.lens];
          bin.first = PublishedLenses()[static_cast<size_t>(shape.lens)].name;
          Count(bin.second, result, seed);
        }
        if (row.bins.what) {
          const double v = row.bins.value(shape);
          // Finds the last edge not above the value: a crease of 8.2 with edges 4, 7, 10, 13
          // passes 7, stops before 10 and lands in bin 1, labelled 7 .. 10. A value below the
          // first edge stays in bin 0.
          size_t b = 0;
          while (b + 1 < row.bins.edges.size() && v >= row.bins.edges[b + 1]) ++b;
          char label[64];
          const std::string f = std::string(row.bins.format) + " .. " + row.bins.format;
          std::snprintf(label, sizeof label, f.c_str(), row.bins.edges[b],
                        b + 1 < row.bins.edges.size()
                            ? row.bins.edges[b + 1]
                            : row.bins.edges[b] + (row.bins.edges[1] - row.bins.edges[0]));
          // Value bins and lens bins share this map by index, so a row may use one kind or the
          // other but not both.
          auto& bin = bins[r][static_cast<int>(b)];
          bin.first = label;
          Count(bin.second, result, seed);
        }
        // Covers frames that were not graded as well as those graded wrongly.
        const bool bad = !result.readRight;
        if (o.verbose || (bad && !o.dumpDir.empty())) {
          std::printf(
              "  %llu (%d questions): %s%s%s | k1 %+.3f crease %.1f bow %.1f width %.0f "
              "tilt %.1f\n",
              static_cast<unsigned long long>(seed), sheet.layout.options.questions,
              result.status.c_str(), result.wrongScore ? ", WRONG SCORE" : "",
              result.wrongScore && !result.uncertain ? " (certain)" : "", shape.k1, shape.creaseDeg,
              shape.bowMm, drawn.conditions.squareWidthPx, drawn.conditions.tiltDeg);
        }
        if (bad && !o.dumpDir.empty()) {
          // The seed in the name matches the printed line and differs between the rows of a mode,
          // so pictures do not replace one another.
          cv::imwrite(o.dumpDir + "/frame-" + std::to_string(seed) + ".png", frame);
        }
      }
      std::fflush(stdout);
    }

    std::printf(
        "\n%s: %d frames a row, seeds from %llu (row r from %llu + r * %llu)%s; the sheets 100x4, "
        "60x4 and 40x3 in turn, graded as quorvel-grade --as-camera grades them beside the "
        "template picture\n\n",
        mode.flag, frames, static_cast<unsigned long long>(block),
        static_cast<unsigned long long>(block), static_cast<unsigned long long>(kRowSeeds),
        o.tuning ? " (tuning seeds)" : "");
    std::printf(
        "| condition | frames | located | graded | read right | not graded (status: frames) | "
        "wrong score, uncertain | wrong score, certain | k1 drawn | crease drawn (deg) | bow "
        "drawn (mm) | square width (px) | tilt (deg) |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (size_t r = 0; r < mode.rows.size(); ++r) {
      const RowTally& t = tallies[r];
      const RouteTally& rt = t.route;
      // The read right share is taken over all frames of the row, including those not graded.
      // Uncertain wrong scores are the wrong ones less the certain ones.
      std::printf("| %s | %d | %d | %d | %d (%.1f %%) | %s | %d | %d | %s | %s | %s | %s | %s |\n",
                  mode.rows[r].name, rt.sheets, Located(rt), rt.scored, rt.readRight,
                  Share(rt.readRight, rt.sheets), NotGraded(rt).c_str(),
                  rt.wrongScore - rt.wrongCertain, rt.wrongCertain,
                  SpreadText(t.k1, "%+.3f").c_str(), SpreadText(t.creaseDeg, "%.1f").c_str(),
                  SpreadText(t.bowMm, "%.1f").c_str(), SpreadText(t.widths, "%.0f").c_str(),
                  SpreadText(t.tilts, "%.1f").c_str());
      // Summed over all modes, since it decides the return value at the end.
      wrongCertain += rt.wrongCertain;
      if (t.shrunk > 0)
        std::printf("  (%s: %d frames shrunk to fit)\n", mode.rows[r].name, t.shrunk);
    }
    for (size_t r = 0; r < mode.rows.size(); ++r) {
      if (bins[r].empty()) continue;
      const char* what = mode.rows[r].lensBins ? "lens" : mode.rows[r].bins.what;
      std::printf(
          "\n%s, by %s:\n\n| %s | frames | read right | not graded (status: frames) | "
          "wrong score, certain |\n|---|---|---|---|---|\n",
          mode.rows[r].name, what, what);
      for (const auto& [index, bin] : bins[r]) {
        const auto& [label, t] = bin;
        std::printf("| %s | %d | %d (%.1f %%) | %s | %d |\n", label.c_str(), t.sheets, t.readRight,
                    Share(t.readRight, t.sheets), NotGraded(t).c_str(), t.wrongCertain);
      }
    }
    for (size_t r = 0; r < mode.rows.size(); ++r) {
      if (runs[r]) runs[r]->Print(mode.rows[r].name);
    }
    for (size_t r = 0; r < mode.rows.size(); ++r) {
      const RouteTally& rt = tallies[r].route;
      // Rows whose wrong scores were all flagged uncertain list no seeds.
      if (rt.wrongCertain == 0) continue;
      std::printf("\n%s: wrong scores (some certain):", mode.rows[r].name);
      for (const uint64_t s : rt.wrongSeeds)
        std::printf(" %llu", static_cast<unsigned long long>(s));
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  // Frames not graded and uncertain wrong scores do not make the run fail.
  return wrongCertain == 0 ? 0 : 1;
}

}  // namespace quorvel::accuracy
