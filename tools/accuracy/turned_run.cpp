#include "tools/accuracy/turned_run.h"

#include <cmath>

#include "engine/reading_confidence.h"
#include "engine/still_picture.h"
#include "tools/accuracy/accuracy_run.h"

namespace quorvel::accuracy {

namespace {

// Compares a graded list and its score with the marks the frame shows.
void Compare(const QuestionList& graded, const FrameOutcome& outcome, const QuestionList& questions,
             const std::vector<int>& answers, RouteResult& r) {
  r.scored = true;
  r.wrongScore = std::fabs(outcome.score - AnswersScore(questions, answers)) > 1e-4f;
  r.uncertain = ReadConfidence(graded, outcome).Uncertain();
  bool allRight = graded.size() == questions.size();
  for (size_t i = 0; allRight && i < graded.size(); ++i) {
    allRight = graded[i].markedMask == (i < answers.size() ? answers[i] : 0);
  }
  r.readRight = allRight && !r.wrongScore;
}

}  // namespace

RouteResult StillRoute(const cv::Mat& frame, const QuestionList& questions,
                       const std::vector<int>& answers, const TemplateExtras& extras,
                       FrameWorkSet& work) {
  QuestionList list = questions;
  const StillResult still = GradeImage(frame, false, work, list, extras);
  RouteResult r;
  r.status = still.outcome.statusText;
  r.gradedTurned = still.turned;
  if (still.outcome.located) {
    Compare(still.graded, still.outcome, questions, answers, r);
    r.fillOffset = MeanFillOffset(FillSamples(work.sheetMarkImage, still.graded, answers));
  }
  return r;
}

RouteResult GraderRoute(const cv::Mat& frame, const QuestionList& questions,
                        const std::vector<int>& answers, const TemplateExtras& extras,
                        const CoverReference& cover, FrameWorkSet& work) {
  QuestionList list = questions;
  const StillResult still = GradeImageAnyTurn(frame, false, work, list, extras, &cover);
  RouteResult r;
  r.status = still.outcome.statusText;
  r.gradedTurned = still.turned;
  if (still.outcome.located) Compare(still.graded, still.outcome, questions, answers, r);
  return r;
}

RouteResult CameraRoute(const cv::Mat& frame, const QuestionList& questions,
                        const std::vector<int>& answers, const OrientationMark& mark,
                        FrameWorkSet& work) {
  QuestionList list = questions;
  QuestionList graded;
  // The sheet has lain still: the previous frame was this one.
  PrimeStillFrame(frame, work);
  const FrameOutcome outcome = ProcessFrame(frame, work, list, &graded, &mark);
  RouteResult r;
  r.status = outcome.statusText;
  if (outcome.located) {
    Compare(graded, outcome, questions, answers, r);
    r.fillOffset = MeanFillOffset(FillSamples(work.sheetMarkImage, graded, answers));
  }
  return r;
}

void Count(RouteTally& tally, const RouteResult& result, uint64_t seed) {
  ++tally.sheets;
  if (result.gradedTurned) ++tally.gradedTurned;
  if (!result.scored) {
    ++tally.unscored[result.status];
    return;
  }
  ++tally.scored;
  tally.fillOffsetSum += result.fillOffset;
  if (result.readRight) ++tally.readRight;
  if (result.uncertain) ++tally.uncertain;
  if (result.wrongScore && !result.uncertain) ++tally.wrongCertain;
  if (result.wrongScore) {
    ++tally.wrongScore;
    tally.wrongSeeds.push_back(seed);
  }
}

}  // namespace quorvel::accuracy
