#include "tools/accuracy/form_run.h"

#include <bit>

#include "engine/reading_confidence.h"
#include "engine/still_picture.h"

namespace quorvel::accuracy {

int32_t SampleFormMarks(int forms, cv::RNG& rng) {
  const double kind = rng.uniform(0.0, 1.0);
  if (kind < 0.05) return 0;
  const int first = rng.uniform(0, forms);
  if (kind < 0.10) {
    const int second = (first + rng.uniform(1, forms)) % forms;
    return (1 << first) | (1 << second);
  }
  return 1 << first;
}

FormResult ReadFrameForm(const cv::Mat& frame, const QuestionList& questions,
                         const TemplateExtras& extras, FrameWorkSet& work) {
  QuestionList list = questions;
  const StillResult still = GradeImage(frame, false, work, list, extras);
  FormResult r;
  r.located = still.outcome.located;
  if (!r.located) return r;
  r.form = still.form;
  r.needsLook = FormNeedsLook(still.form);
  return r;
}

FormResult ReadFrameFormLive(const cv::Mat& frame, const QuestionList& questions,
                             const FormBlock& block, FrameWorkSet& work) {
  QuestionList list = questions;
  QuestionList graded;
  // The sheet has lain still: the previous frame was this one.
  PrimeStillFrame(frame, work);
  FormResult r;
  r.located = ProcessFrame(frame, work, list, &graded).located;
  if (!r.located) return r;
  ReadSheetForm(work.sheetMarkImage, block, FormFillThreshold(questions, block),
                kDefaultConfidenceBand, r.form);
  r.needsLook = FormNeedsLook(r.form);
  return r;
}

void Count(FormTally& t, int32_t filled, const FormResult& r, uint64_t seed) {
  ++t.sheets;
  if (!r.located) return;
  ++t.located;
  const bool one = std::popcount(static_cast<uint32_t>(filled)) == 1;
  bool wrong = false;
  if (one) {
    ++t.oneForm;
    if (r.needsLook) {
      ++t.sentToLook;
    } else if (r.form.mark == FormMark::kForm && filled == (1 << r.form.form)) {
      ++t.readRight;
    } else {
      wrong = true;
    }
  } else {
    ++t.unreadable;
    if (r.needsLook) {
      ++t.unreadableLook;
    } else {
      wrong = true;
    }
  }
  if (wrong) {
    ++t.readWrong;
    t.wrongSeeds.push_back(seed);
  }
}

}  // namespace quorvel::accuracy
