#include "tools/accuracy/covered_run.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/engine.h"
#include "engine/reading_confidence.h"
#include "engine/still_picture.h"
#include "recording/run_follower.h"
#include "sheet/render/sheet_renderer.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "template/frame_size.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/seed_ranges.h"

namespace quorvel::accuracy {

namespace {

constexpr int kKinds = 4;  // clean, then the three covers
constexpr const char* kKindNames[kKinds] = {"clean", "hand", "pen", "sheet of paper"};
constexpr sim::CoverKind kCoverKinds[kKinds - 1] = {sim::CoverKind::kHand, sim::CoverKind::kPen,
                                                    sim::CoverKind::kPaper};
// quorvel-sheet writes the template picture at this JPEG quality.
constexpr int kTemplateJpegQuality = 92;

bool SameMarks(const SheetReading& reading, const std::vector<int>& answers) {
  for (size_t i = 0; i < reading.questions.size(); ++i) {
    if (reading.questions[i].markedMask != (i < answers.size() ? answers[i] : 0)) return false;
  }
  return true;
}

// The still route: the frame graded as quorvel-grade grades a picture beside the template picture.
void GradeStill(const cv::Mat& frame, const QuestionList& questions, const TemplateExtras& extras,
                const CoverReference& cover, const std::vector<int>& answers, FrameWorkSet& work,
                CoveredFrame& r) {
  QuestionList list = questions;
  const StillResult still = GradeImage(frame, false, work, list, extras, &cover);
  r.stillStatus = still.outcome.statusText;
  r.calledCovered = r.stillStatus == kStatusCovered;
  r.located = still.outcome.located || r.calledCovered;
  if (r.located) r.differingCells = CoverDifferingCells(work.sheetGrayImage, cover, work.coverWork);
  if (!still.outcome.located) return;
  r.scored = true;
  r.wrongScore = std::fabs(still.outcome.score - AnswersScore(questions, answers)) > 1e-4f;
  r.uncertain = ReadConfidence(still.graded, still.outcome).Uncertain();
}

// The recording: the frames of the sheet lying still go pass by pass through the reading pass and
// a run follower that has the template picture, as the program's recorded reading run does.
void Record(const std::vector<cv::Mat>& frames, const QuestionList& questions,
            const CoverReference& cover, const std::vector<int>& answers, FrameWorkSet& work,
            CoveredFrame& r) {
  recording::RunFollower follower;
  follower.SetCoverReference(cover);
  const float expected = AnswersScore(questions, answers);
  QuestionList list = questions;
  QuestionList graded;
  PrimeStillFrame(frames.front(), work);
  for (size_t pass = 1; pass < frames.size(); ++pass) {
    const FrameOutcome outcome = ProcessFrame(frames[pass], work, list, &graded);
    for (const TrackerEvent& e :
         follower.OnPass(outcome, outcome.located ? &graded : nullptr, &work.sheetGrayImage)) {
      if (e.kind == TrackerEventKind::kNeedsLook) {
        ++r.needsLook;
      } else if (e.kind == TrackerEventKind::kSheetConfirmed) {
        const bool right =
            std::fabs(e.reading.score - expected) < 1e-4f && SameMarks(e.reading, answers);
        ++(right ? r.recordedRight : r.recordedWrong);
      }
    }
  }
}

struct KindTally {
  int frames = 0;
  int located = 0;
  int calledCovered = 0;
  int rightNothingHidden = 0;  // scored right, the cover over no filled or keyed bubble
  int rightHidden = 0;         // scored right though the cover lies over such a bubble
  int wrongUncertain = 0;
  int wrongCertain = 0;
  int recordedRight = 0;  // frames (runs) with a right record
  int recordedWrong = 0;  // runs with a wrong record
  int needsLook = 0;      // runs sent to "needs a look" and never recorded
  int nothing = 0;        // runs neither recorded nor sent to be looked at
  std::vector<double> cells;
  std::vector<uint64_t> wrongSeeds;
};

void Count(KindTally& t, const CoveredFrame& f, uint64_t seed) {
  ++t.frames;
  if (f.located) {
    ++t.located;
    t.cells.push_back(f.differingCells);
  }
  if (f.calledCovered) ++t.calledCovered;
  if (f.scored && !f.wrongScore) ++(f.hidesMarks ? t.rightHidden : t.rightNothingHidden);
  if (f.scored && f.wrongScore) ++(f.uncertain ? t.wrongUncertain : t.wrongCertain);
  if (f.recordedWrong > 0) ++t.recordedWrong;
  if (f.recordedRight > 0) ++t.recordedRight;
  if (f.recordedRight == 0 && f.recordedWrong == 0) ++(f.needsLook > 0 ? t.needsLook : t.nothing);
  if ((f.scored && f.wrongScore && !f.uncertain) || f.recordedWrong > 0)
    t.wrongSeeds.push_back(seed);
}

// A point inside the square's width and height at shares (sx, sy) from its top-left corner.
cv::Point2d InSquare(const sheet::SheetLayout& layout, double sx, double sy) {
  return {layout.square.x + sx * layout.square.w, layout.square.y + sy * layout.square.h};
}

}  // namespace

TemplateExtras LayoutExtras(const sheet::SheetLayout& layout) {
  TemplateExtras extras;
  extras.numberColumns = sheet::TemplateNumberColumns(layout);
  extras.orientationMark = sheet::TemplateOrientationMark(layout);
  return extras;
}

bool TemplateCoverReference(const sheet::SheetLayout& layout, const QuestionList& questions,
                            const TemplateExtras& extras, CoverReference& reference) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) ||
      !sheet::RenderTemplatePicture(layout).save(&buffer, "JPG", kTemplateJpegQuality)) {
    return false;
  }
  const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8UC1, bytes.data());
  const cv::Mat picture = cv::imdecode(encoded, cv::IMREAD_GRAYSCALE);
  return PrepareCoverReference(picture, questions, extras, cv::Size(kFrameWidth, kFrameHeight),
                               reference);
}

sim::Cover RandomCover(sim::CoverKind kind, const sheet::SheetLayout& layout, cv::RNG& rng) {
  sim::Cover c;
  c.kind = kind;
  c.seed = static_cast<uint64_t>(rng.uniform(1, 1 << 30));
  switch (kind) {
    case sim::CoverKind::kHand: {
      // The arm comes from the student's side (the page's bottom) or from a side, never from
      // the top, which lies towards the camera.
      c.sizeMm = rng.uniform(90.0, 115.0);
      const double arm = rng.uniform(-10.0, 190.0);
      c.angleDeg = arm + 180.0;
      // Over the square, or off its edge with only the fingers reaching in.
      c.atMm = InSquare(layout, rng.uniform(-0.1, 1.1), rng.uniform(0.05, 1.15));
      break;
    }
    case sim::CoverKind::kPen:
      c.sizeMm = rng.uniform(125.0, 150.0);
      c.thicknessMm = rng.uniform(8.0, 11.0);
      c.angleDeg = rng.uniform(0.0, 360.0);
      c.atMm = InSquare(layout, rng.uniform(0.15, 0.85), rng.uniform(0.15, 0.85));
      break;
    case sim::CoverKind::kPaper: {
      c.sizeMm = rng.uniform(120.0, 220.0);
      c.printed = rng.uniform(0.0, 1.0) < 0.5;
      const bool upright = rng.uniform(0.0, 1.0) < 0.5;
      c.angleDeg = (upright ? 0.0 : 90.0) + rng.uniform(-20.0, 20.0);
      // Half its extent along the page's x and y (near enough for a slight turn).
      const double halfX = (upright ? c.sizeMm : c.sizeMm * 1.41) / 2.0;
      const double halfY = (upright ? c.sizeMm * 1.41 : c.sizeMm) / 2.0;
      const double depth = rng.uniform(0.2, 0.6);  // share of the square it lies over
      const double along = rng.uniform(0.0, 1.0);
      const sheet::RectMm& sq = layout.square;
      switch (rng.uniform(0, 4)) {
        case 0:  // from the left
          c.atMm = {sq.x + depth * sq.w - halfX, sq.y + along * sq.h};
          break;
        case 1:  // from the right
          c.atMm = {sq.Right() - depth * sq.w + halfX, sq.y + along * sq.h};
          break;
        case 2:  // from the top
          c.atMm = {sq.x + along * sq.w, sq.y + depth * sq.h - halfY};
          break;
        default:  // from the bottom
          c.atMm = {sq.x + along * sq.w, sq.Bottom() - depth * sq.h + halfY};
          break;
      }
      break;
    }
  }
  return c;
}

bool HidesMarks(const sim::Cover& cover, const sheet::SheetLayout& layout,
                const QuestionList& questions, const std::vector<int>& answers) {
  std::vector<std::vector<cv::Point2f>> parts;
  for (const std::vector<cv::Point2d>& part : sim::CoverOutline(cover)) {
    std::vector<cv::Point2f> p;
    for (const cv::Point2d& q : part) p.emplace_back(q);
    parts.push_back(std::move(p));
  }
  for (size_t i = 0; i < layout.questions.size(); ++i) {
    const int marked = i < answers.size() ? answers[i] : 0;
    const int key = i < questions.size() ? questions[i].keyMask : 0;
    const std::vector<sheet::RectMm>& boxes = layout.questions[i].boxes;
    for (size_t k = 0; k < boxes.size(); ++k) {
      if (((marked | key) & (1 << k)) == 0) continue;
      const cv::Point2f centre(static_cast<float>(boxes[k].CenterX()),
                               static_cast<float>(boxes[k].CenterY()));
      for (const std::vector<cv::Point2f>& p : parts) {
        if (cv::pointPolygonTest(p, centre, false) >= 0) return true;
      }
    }
  }
  return false;
}

int PlayCovered(const CoveredOptions& o) {
  std::string error;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(o.sheet, &error);
  if (!layout) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
    return 2;
  }
  const sim::PagePicture page = sim::MakePagePicture(*layout);
  QuestionList questions = sheet::TemplateQuestions(*layout);
  cv::RNG keyRng(kMeasureSeed);  // the key of every measurement
  SampleKey(questions, keyRng);
  const TemplateExtras extras = LayoutExtras(*layout);
  CoverReference cover;
  if (!TemplateCoverReference(*layout, questions, extras, cover)) {
    std::fprintf(stderr, "quorvel-accuracy: the template picture cannot be made\n");
    return 2;
  }
  if (!o.dumpDir.empty()) std::filesystem::create_directories(o.dumpDir);

  const uint64_t first = o.tuning ? kCoveredTuningSeed : kCoveredSeed;
  KindTally tallies[kKinds];
  Tally drawnTally;
  FrameWorkSet work;
  work.Create(kFrameWidth, kFrameHeight);
  for (int i = 0; i < o.sheets; ++i) {
    const uint64_t seed = first + static_cast<uint64_t>(i);
    cv::RNG rng(seed);
    const std::vector<int> answers = SampleAnswers(*layout, rng);
    const DrawnConditions drawn = SampleConditions(ConditionRange{}, *layout, rng);
    CountDrawn(drawnTally, drawn);
    sim::Cover covers[kKinds - 1];
    for (int k = 0; k < kKinds - 1; ++k) covers[k] = RandomCover(kCoverKinds[k], *layout, rng);
    sim::SheetAnswers sheetAnswers;
    sheetAnswers.marks = answers;
    const cv::Mat marked = sim::MarkPage(page, *layout, sheetAnswers, drawn.conditions.marks, seed);
    const std::vector<sim::PlacedSheet> placed = {
        {&marked, drawn.conditions.rotationDeg, drawn.conditions.offsetPx}};
    for (int kind = 0; kind < kKinds; ++kind) {
      sim::PhotoConditions c = drawn.conditions;
      CoveredFrame r;
      if (kind > 0) {
        c.covers = {covers[kind - 1]};
        r.hidesMarks = HidesMarks(covers[kind - 1], *layout, questions, answers);
      }
      // The same desk, light and sheet in every frame of the seed; the sensor's noise differs
      // from pass to pass of the recording.
      std::vector<cv::Mat> frames;
      for (int pass = 0; pass <= o.passes; ++pass) {
        c.noiseSeed = seed * 64 + static_cast<uint64_t>(pass) + 1;
        frames.push_back(sim::SimulateDesk(page, *layout, placed, c, seed));
      }
      GradeStill(frames.front(), questions, extras, cover, answers, work, r);
      Record(frames, questions, cover, answers, work, r);
      Count(tallies[kind], r, seed);
      const bool missed = kind > 0 && r.located && !r.calledCovered;
      if (o.verbose || (kind > 0 && r.scored && r.wrongScore) || r.recordedWrong > 0 ||
          (kind == 0 && r.calledCovered)) {
        std::printf("  %llu %s: %s, %d cells%s%s%s, recorded %d right %d wrong, %d needs a look\n",
                    static_cast<unsigned long long>(seed), kKindNames[kind], r.stillStatus.c_str(),
                    r.differingCells, r.hidesMarks ? ", hides marks" : "",
                    r.scored && r.wrongScore ? ", WRONG SCORE" : "",
                    r.uncertain ? " (uncertain)" : "", r.recordedRight, r.recordedWrong,
                    r.needsLook);
      }
      if (!o.dumpDir.empty() && (missed || o.verbose || (kind == 0 && r.calledCovered))) {
        cv::imwrite(o.dumpDir + "/" + std::to_string(seed) + "-" + kKindNames[kind] + ".png",
                    frames.front());
      }
    }
    std::fflush(stdout);
  }

  const Spread w = SpreadOf(drawnTally.squareWidths), tilt = SpreadOf(drawnTally.tilts),
               turn = SpreadOf(drawnTally.turns);
  std::printf(
      "\n%d questions, %d options, seeds %llu..%llu over the condition range (square %.0f / %.0f "
      "/ %.0f px, tilt %.0f / %.0f / %.0f, turn %.1f / %.1f / %.1f degrees, min / median / max; "
      "%d redraws, %d shrunk); each sheet shown clean and under each cover, as a still picture "
      "with the template picture and as %d passes of a recorded reading run\n\n",
      o.sheet.questions, o.sheet.options, static_cast<unsigned long long>(first),
      static_cast<unsigned long long>(first + static_cast<uint64_t>(o.sheets) - 1), w.min, w.median,
      w.max, tilt.min, tilt.median, tilt.max, turn.min, turn.median, turn.max, drawnTally.redraws,
      drawnTally.shrunk, o.passes);
  std::printf(
      "| frames | sheets | located | called covered | scored right, cover over no mark | scored "
      "right, cover over marks | scored wrong, uncertain | scored wrong, certain | recorded right "
      "| recorded wrong | needs a look | neither |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  int bad = 0;
  for (int kind = 0; kind < kKinds; ++kind) {
    const KindTally& t = tallies[kind];
    std::printf("| %s | %d | %d | %d (%.1f %%) | %d | %d | %d | %d | %d | %d | %d | %d |\n",
                kKindNames[kind], t.frames, t.located, t.calledCovered,
                Share(t.calledCovered, t.located), t.rightNothingHidden, t.rightHidden,
                t.wrongUncertain, t.wrongCertain, t.recordedRight, t.recordedWrong, t.needsLook,
                t.nothing);
    if (kind > 0) bad += t.wrongCertain + t.recordedWrong;
  }
  std::printf(
      "\ndiffering cells of the located frames (min / 1 %% / 10 %% / median / 99 %% / max):\n");
  for (int kind = 0; kind < kKinds; ++kind) {
    std::vector<double> c = tallies[kind].cells;
    if (c.empty()) continue;
    std::sort(c.begin(), c.end());
    const auto at = [&](double q) {
      return c[std::min(c.size() - 1, static_cast<size_t>(q * c.size()))];
    };
    std::printf("  %s: %.0f / %.0f / %.0f / %.0f / %.0f / %.0f\n", kKindNames[kind], c.front(),
                at(0.01), at(0.1), at(0.5), at(0.99), c.back());
  }
  if (bad > 0) {
    std::printf("\ncovered frames scored wrong and certain, or recorded wrong:");
    for (int kind = 1; kind < kKinds; ++kind) {
      for (const uint64_t s : tallies[kind].wrongSeeds) {
        std::printf(" %llu (%s)", static_cast<unsigned long long>(s), kKindNames[kind]);
      }
    }
    std::printf("\n");
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace quorvel::accuracy
