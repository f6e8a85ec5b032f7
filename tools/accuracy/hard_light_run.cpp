#include "tools/accuracy/hard_light_run.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "tools/accuracy/seed_ranges.h"

namespace quorvel::accuracy {

ConditionRange HardLightRange() {
  ConditionRange r;
  r.exposure = {0.35, 0.65};
  r.blurSigma = {0.9, 1.6};
  r.noiseSigma = {1.0, 7.0};
  r.jpegQuality = {50.0, 90.0};
  r.lightGradient = {0.2, 0.6};
  r.shadowShare = 0.0;
  r.margin = kHardLightMargin;
  return r;
}

DrawnConditions DrawHardLight(const sheet::SheetLayout& layout, cv::RNG& rng) {
  DrawnConditions drawn = SampleConditions(HardLightRange(), layout, rng);
  sim::PhotoConditions& c = drawn.conditions;
  // A point of the square's inner part, as a blend of its corners.
  const std::vector<cv::Point2d> corners = sim::SquareCorners(layout, c);
  const double u = rng.uniform(0.2, 0.8);
  const double v = rng.uniform(0.2, 0.8);
  const cv::Point2d top = corners[0] + (corners[1] - corners[0]) * u;
  const cv::Point2d bottom = corners[3] + (corners[2] - corners[3]) * u;
  c.shadowEdgeAt = top + (bottom - top) * v;
  c.shadowEdgeDeg = rng.uniform(0.0, 360.0);
  c.shadowEdgeSoftPx = rng.uniform(3.0, 25.0);
  c.shadowDepth = rng.uniform(0.4, 0.8);
  return drawn;
}

namespace {

struct Bin {
  const char* name;
  double lo, hi;
};

// What became of the frames of one bin, and the conditions they were drawn under.
struct LightTally {
  int frames = 0;
  int located = 0;
  int bySearch = 0;  // located by the outline search after the locator lost the square
  int readRight = 0;
  int wrongUncertain = 0;
  int wrongCertain = 0;
  int rightUncertain = 0;
  std::vector<double> exposure, blur, shadow, soft;
  std::map<std::string, int> notLocated;  // status: frames

  void Add(const FrameResult& r, const sim::PhotoConditions& c) {
    ++frames;
    exposure.push_back(c.exposure);
    blur.push_back(c.blurSigma);
    shadow.push_back(c.shadowDepth);
    soft.push_back(c.shadowEdgeSoftPx);
    if (!r.located) {
      ++notLocated[r.status];
      return;
    }
    ++located;
    if (r.outcome.straightening == Straightening::kFoundBySearch) ++bySearch;
    const bool right = r.allRight && !r.wrongScore;
    if (right) {
      ++readRight;
      if (r.uncertain) ++rightUncertain;
    } else if (r.uncertain) {
      ++wrongUncertain;
    } else {
      ++wrongCertain;
    }
  }
};

std::string SpreadText(const std::vector<double>& values, const char* format) {
  const Spread s = SpreadOf(values);
  char buf[96];
  const std::string f = std::string(format) + " / " + format + " / " + format;
  std::snprintf(buf, sizeof buf, f.c_str(), s.min, s.median, s.max);
  return buf;
}

void PrintRows(const char* by, const std::vector<Bin>& bins, const std::vector<LightTally>& rows) {
  std::printf(
      "\n| %s | frames | located | by the search | read right | read right, uncertain | wrong, "
      "uncertain | wrong yet certain | not located (status: frames) | paper brightness | blur "
      "sigma (px) | shadow depth | shadow edge (px) |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
      by);
  for (size_t k = 0; k < bins.size(); ++k) {
    const LightTally& t = rows[k];
    if (t.frames == 0) continue;
    std::string lost;
    for (const auto& [status, n] : t.notLocated) {
      lost += (lost.empty() ? "" : ", ") + std::string("`") + status + "` " + std::to_string(n);
    }
    std::printf(
        "| %s | %d | %d (%.1f %%) | %d | %d (%.1f %%) | %d | %d | %d | %s | %s | %s | %s | %s |\n",
        bins[k].name, t.frames, t.located, Share(t.located, t.frames), t.bySearch, t.readRight,
        Share(t.readRight, t.frames), t.rightUncertain, t.wrongUncertain, t.wrongCertain,
        lost.empty() ? "-" : lost.c_str(), SpreadText(t.exposure, "%.2f").c_str(),
        SpreadText(t.blur, "%.2f").c_str(), SpreadText(t.shadow, "%.2f").c_str(),
        SpreadText(t.soft, "%.0f").c_str());
  }
}

size_t BinOf(const std::vector<Bin>& bins, double value) {
  for (size_t k = 0; k + 1 < bins.size(); ++k) {
    if (value < bins[k].hi) return k;
  }
  return bins.size() - 1;
}

}  // namespace

int PlayHardLight(const HardLightOptions& o) {
  const std::optional<SheetKind> kind = MakeSheetKind(o.sheet);
  if (!kind) return 2;
  const uint64_t first =
      (o.tuning ? kHardLightTuningSeed : kHardLightSeed) + static_cast<uint64_t>(o.firstFrame);
  if (!o.tuning && TouchesTuningSeeds(first, static_cast<uint64_t>(o.frames))) {
    std::fprintf(stderr, "quorvel-accuracy: the hard-light seeds reach the tuning seeds\n");
    return 2;
  }
  if (!o.dumpDir.empty()) std::filesystem::create_directories(o.dumpDir);
  const std::vector<Bin> blurBins = {{"0.9-1.1", 0.9, 1.1},
                                     {"1.1-1.3", 1.1, 1.3},
                                     {"1.3-1.45", 1.3, 1.45},
                                     {"1.45-1.6", 1.45, 1.6}};
  const std::vector<Bin> shadowBins = {
      {"40-50 %", 0.4, 0.5}, {"50-60 %", 0.5, 0.6}, {"60-70 %", 0.6, 0.7}, {"70-80 %", 0.7, 0.8}};
  std::vector<LightTally> byBlur(blurBins.size()), byShadow(shadowBins.size());
  LightTally all;
  Tally drawnTally;
  for (int i = 0; i < o.frames; ++i) {
    const uint64_t seed = first + static_cast<uint64_t>(i);
    cv::RNG rng(seed);
    const std::vector<int> answers = SampleAnswers(kind->layout, rng);
    const DrawnConditions drawn = DrawHardLight(kind->layout, rng);
    CountDrawn(drawnTally, drawn);
    const sim::PhotoConditions& c = drawn.conditions;
    sim::SheetAnswers marks;
    marks.marks = answers;
    const cv::Mat frame = sim::SimulatePhoto(kind->page, kind->layout, marks, c, seed);
    const FrameResult r = GradeFrame(frame, kind->questions, answers);
    all.Add(r, c);
    byBlur[BinOf(blurBins, c.blurSigma)].Add(r, c);
    byShadow[BinOf(shadowBins, c.shadowDepth)].Add(r, c);
    const bool wrong = r.located && (!r.allRight || r.wrongScore);
    if (o.verbose || ((!r.located || wrong) && !o.dumpDir.empty())) {
      std::printf(
          "  %llu: %s%s%s, paper %d | exp %.2f blur %.2f noise %.1f jpeg %d grad %.2f shadow %.2f "
          "edge %.0f px at (%.0f, %.0f) %.0f deg, width %.0f tilt %.1f rot %.1f\n",
          static_cast<unsigned long long>(seed), r.status.c_str(),
          wrong ? (r.uncertain ? ", wrong, uncertain" : ", WRONG YET CERTAIN") : "",
          r.located && r.outcome.straightening == Straightening::kFoundBySearch ? " (search)" : "",
          r.outcome.dimmestPaper, c.exposure, c.blurSigma, c.noiseSigma, c.jpegQuality,
          c.lightGradient, c.shadowDepth, c.shadowEdgeSoftPx, c.shadowEdgeAt.x, c.shadowEdgeAt.y,
          c.shadowEdgeDeg, c.squareWidthPx, c.tiltDeg, c.rotationDeg);
      for (const std::string& m : r.misreads) std::printf("    %s\n", m.c_str());
    }
    if (!o.dumpDir.empty() && (!r.located || wrong)) {
      cv::imwrite(o.dumpDir + "/hard-light-" + std::to_string(seed) + ".png", frame);
    }
  }
  const Spread w = SpreadOf(drawnTally.squareWidths), tilt = SpreadOf(drawnTally.tilts),
               turn = SpreadOf(drawnTally.turns);
  std::printf(
      "\nhard light, %d questions, %d options, %s seeds %llu..%llu: square %.0f / %.0f / %.0f px, "
      "tilt %.0f / %.0f / %.0f, turn %.1f / %.1f / %.1f degrees (min / median / max), its "
      "outline %.0f px inside the frame (%d redraws, %d shrunk)\n",
      o.sheet.questions, o.sheet.options, o.tuning ? "tuning" : "measuring",
      static_cast<unsigned long long>(first),
      static_cast<unsigned long long>(first + static_cast<uint64_t>(o.frames) - 1), w.min, w.median,
      w.max, tilt.min, tilt.median, tilt.max, turn.min, turn.median, turn.max, kHardLightMargin,
      drawnTally.redraws, drawnTally.shrunk);
  PrintRows("blur sigma (px)", blurBins, byBlur);
  PrintRows("shadow depth", shadowBins, byShadow);
  PrintRows("all", {{"all frames", 0.0, 0.0}}, {all});
  return all.wrongCertain == 0 ? 0 : 1;
}

}  // namespace quorvel::accuracy
