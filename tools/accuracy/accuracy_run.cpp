#include "tools/accuracy/accuracy_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "engine/engine.h"
#include "engine/reading_confidence.h"
#include "simulator/page/page_picture.h"
#include "tools/accuracy/seed_ranges.h"

namespace quorvel::accuracy {

double Share(int part, int whole) {
  return whole == 0 ? 0.0 : 100.0 * part / whole;
}

std::optional<SheetKind> MakeSheetKind(const sheet::SheetOptions& options) {
  std::string error;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(options, &error);
  if (!layout) {
    std::fprintf(stderr, "quorvel-accuracy: %s\n", error.c_str());
    return std::nullopt;
  }
  SheetKind kind{*layout, sim::MakePagePicture(*layout), sheet::TemplateQuestions(*layout)};
  cv::RNG keyRng(kMeasureSeed);  // one key for every measurement
  SampleKey(kind.questions, keyRng);
  return kind;
}

double Draw(const Range& r, cv::RNG& rng) {
  return r.lo == r.hi ? r.lo : rng.uniform(r.lo, r.hi);
}

std::vector<cv::Vec4d> FillSamples(const cv::Mat& marks, const QuestionList& questions,
                                   const std::vector<int>& answers) {
  std::vector<cv::Vec4d> samples;
  for (size_t i = 0; i < questions.size() && i < answers.size(); ++i) {
    const QuestionItem& q = questions[i];
    for (int k = 0; k < q.optionCount; ++k) {
      if (!(answers[i] & (1 << k))) continue;
      const BubbleSpot& b = q.bubbles[k];
      const cv::Rect area = cv::Rect(b.x - 6, b.y - 5, q.boxWidth + 12, q.boxHeight + 10) &
                            cv::Rect(0, 0, marks.cols, marks.rows);
      const cv::Moments m = cv::moments(marks(area), true);
      if (m.m00 < 1) continue;
      const double cx = b.x + (q.boxWidth - 1) / 2.0;
      const double cy = b.y + (q.boxHeight - 1) / 2.0;
      samples.emplace_back(cx, cy, area.x + m.m10 / m.m00 - cx, area.y + m.m01 / m.m00 - cy);
    }
  }
  return samples;
}

cv::Point2d MeanFillOffset(const std::vector<cv::Vec4d>& samples) {
  cv::Point2d sum;
  for (const cv::Vec4d& v : samples) sum += cv::Point2d(v[2], v[3]);
  return samples.empty() ? sum : sum / static_cast<double>(samples.size());
}

sim::PhotoConditions ModerateConditions() {
  sim::PhotoConditions c;
  c.squareWidthPx = 500.0;
  c.tiltDeg = 20.0;
  c.rotationDeg = 3.0;
  c.blurSigma = 0.5;
  c.noiseSigma = 3.0;
  c.jpegQuality = 80;
  c.exposure = 0.8;
  c.lightGradient = 0.2;
  c.shadowDepth = 0.0;
  c.clutter = 6;
  return c;
}

namespace {

constexpr int kMostDraws = 50;

sim::PhotoConditions DrawOnce(const ConditionRange& r, cv::RNG& rng) {
  sim::PhotoConditions c;
  c.squareWidthPx = Draw(r.squareWidthPx, rng);
  c.tiltDeg = Draw(r.tiltDeg, rng);
  c.rotationDeg = Draw(r.rotationDeg, rng);
  c.blurSigma = Draw(r.blurSigma, rng);
  c.noiseSigma = Draw(r.noiseSigma, rng);
  c.jpegQuality = static_cast<int>(std::lround(Draw(r.jpegQuality, rng)));
  c.exposure = Draw(r.exposure, rng);
  c.lightGradient = Draw(r.lightGradient, rng);
  c.shadowDepth = rng.uniform(0.0, 1.0) < r.shadowShare ? Draw(r.shadowDepth, rng) : 0.0;
  c.clutter = static_cast<int>(std::lround(Draw(r.clutter, rng)));
  c.marks.tool = rng.uniform(0.0, 1.0) < r.penShare ? sim::MarkTool::kPen : sim::MarkTool::kPencil;
  c.marks.darkness = c.marks.tool == sim::MarkTool::kPen ? 0.92 : Draw(r.darkness, rng);
  c.marks.overflowMm = Draw(r.overflowMm, rng);
  // Anywhere in the frame that leaves the square kFrameMargin pixels from the edges.
  c.offsetPx = {rng.uniform(-200.0, 200.0), rng.uniform(-150.0, 150.0)};
  return c;
}

}  // namespace

DrawnConditions SampleConditions(const ConditionRange& r, const sheet::SheetLayout& layout,
                                 cv::RNG& rng, const ShapeDraw& shape) {
  DrawnConditions drawn;
  for (;;) {
    drawn.conditions = DrawOnce(r, rng);
    if (shape) shape(drawn.conditions, rng);
    if (sim::FitInFrame(layout, drawn.conditions, r.margin)) return drawn;
    if (++drawn.redraws >= kMostDraws) break;
  }
  drawn.shrunk = true;
  return drawn;
}

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

std::vector<int> SampleAnswers(const sheet::SheetLayout& layout, cv::RNG& rng) {
  std::vector<int> marks;
  const int k = layout.options.options;
  for (size_t i = 0; i < layout.questions.size(); ++i) {
    const double u = rng.uniform(0.0, 1.0);
    int mask = 0;
    if (u >= 0.1) mask |= 1 << rng.uniform(0, k);
    if (u >= 0.85) mask |= 1 << rng.uniform(0, k);
    marks.push_back(mask);
  }
  return marks;
}

void SampleKey(QuestionList& questions, cv::RNG& rng) {
  for (QuestionItem& q : questions) {
    q.keyMask = 1 << rng.uniform(0, q.optionCount);
    if (rng.uniform(0.0, 1.0) < 0.2) q.keyMask |= 1 << rng.uniform(0, q.optionCount);
    q.fullScore = 1.0f;
    q.partialScore = 0.5f;
  }
}

float AnswersScore(const QuestionList& questions, const std::vector<int>& answers) {
  float total = 0.0f;
  for (size_t i = 0; i < questions.size(); ++i) {
    QuestionItem q = questions[i];
    q.markedMask = i < answers.size() ? answers[i] : 0;
    total += ScoreQuestion(q);
  }
  return total;
}

FrameResult GradeFrame(const cv::Mat& frame, const QuestionList& questions,
                       const std::vector<int>& answers) {
  FrameWorkSet work;
  work.Create(frame.cols, frame.rows);
  PrimeStillFrame(frame, work);
  QuestionList list = questions;
  QuestionList graded;
  const FrameOutcome outcome = ProcessFrame(frame, work, list, &graded);

  FrameResult r;
  r.status = outcome.statusText;
  r.located = outcome.located;
  r.score = outcome.score;
  r.expected = AnswersScore(questions, answers);
  r.outcome = outcome;
  r.answers = answers;
  if (!r.located) return r;
  r.graded = graded;
  r.sheetMarks = work.sheetMarkImage.clone();
  r.fillSamples = FillSamples(work.sheetMarkImage, questions, answers);
  r.fillOffset = MeanFillOffset(r.fillSamples);
  r.allRight = graded.size() == questions.size();
  for (size_t i = 0; i < graded.size(); ++i) {
    const int marked = i < answers.size() ? answers[i] : 0;
    const double area = static_cast<double>(graded[i].boxWidth) * graded[i].boxHeight;
    for (int k = 0; k < graded[i].optionCount; ++k) {
      const double share = graded[i].bubbles[k].darkCount / area;
      if (marked & (1 << k)) {
        r.minFilled = std::min(r.minFilled, share);
      } else {
        r.maxEmpty = std::max(r.maxEmpty, share);
      }
    }
    if (graded[i].markedMask == marked) continue;
    r.allRight = false;
    std::string line = std::to_string(i + 1) + ": marked " + std::to_string(marked) + " read " +
                       std::to_string(graded[i].markedMask) + " (";
    for (const BubbleSpot& b : graded[i].bubbles) line += " " + std::to_string(b.darkCount);
    r.misreads.push_back(line + " of " + std::to_string(FillThreshold(graded)) + ")");
  }
  r.wrongScore = std::fabs(r.score - r.expected) > 1e-4f;
  r.uncertain = ReadConfidence(graded, outcome).Uncertain();
  return r;
}

void Count(Tally& tally, const FrameResult& result) {
  ++tally.frames;
  ++tally.statuses[result.status];
  if (!result.located) return;
  ++tally.located;
  if (result.allRight) ++tally.allRight;
  tally.minFilled.push_back(result.minFilled);
  tally.fillSamples.insert(tally.fillSamples.end(), result.fillSamples.begin(),
                           result.fillSamples.end());
  tally.maxEmpty.push_back(result.maxEmpty);
  if (result.wrongScore) ++tally.wrongScore;
  if (result.uncertain) ++tally.uncertain;
  const bool right = result.allRight && !result.wrongScore;
  if (right) ++tally.rightSheets;
  if (right && !result.uncertain) ++tally.rightCertain;
  if (!right && !result.uncertain) ++tally.misreadCertain;
}

void CountDrawn(Tally& tally, const DrawnConditions& drawn) {
  tally.redraws += drawn.redraws;
  if (drawn.shrunk) ++tally.shrunk;
  tally.squareWidths.push_back(drawn.conditions.squareWidthPx);
  tally.tilts.push_back(drawn.conditions.tiltDeg);
  tally.turns.push_back(drawn.conditions.rotationDeg);
}

void Count(Tally& tally, const FrameResult& result, const DrawnConditions& drawn) {
  Count(tally, result);
  CountDrawn(tally, drawn);
}

}  // namespace quorvel::accuracy
