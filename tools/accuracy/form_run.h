// Sheets with a form block, each with one form filled in as students fill it, or on purpose none
// or two: whether the reader reads every plainly filled form right and sends every other sheet to
// a look, so that no sheet is scored with another form's key.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/form_reading.h"
#include "engine/frame_pipeline.h"
#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel::accuracy {

// The form bubbles a simulated student fills: one form drawn uniformly (90 %), none (5 %) or two
// different ones (5 %); bit f for form f.
int32_t SampleFormMarks(int forms, cv::RNG& rng);

// What the reader made of one frame's form.
struct FormResult {
  bool located = false;
  FormReading form;
  bool needsLook = false;  // FormNeedsLook: the sheet waits for the teacher
};

// Grades the frame as a still picture with the template's form block and reads its form.
FormResult ReadFrameForm(const cv::Mat& frame, const QuestionList& questions,
                         const TemplateExtras& extras, FrameWorkSet& work);

// The same through the reading loop's pass over a sheet at rest, the form read after the pass as
// the reading session reads it.
FormResult ReadFrameFormLive(const cv::Mat& frame, const QuestionList& questions,
                             const FormBlock& block, FrameWorkSet& work);

struct FormTally {
  int sheets = 0;
  int located = 0;
  int oneForm = 0;         // located sheets with one form filled
  int readRight = 0;       //   whose form was read as filled and taken
  int sentToLook = 0;      //   sent to a look instead (nothing is lost, the teacher is asked)
  int unreadable = 0;      // located sheets with none or two forms filled
  int unreadableLook = 0;  //   sent to a look
  // Located sheets whose form was taken (no look) and is not the one filled, or that was taken
  // though none or two were filled: a score from another form's key. Must stay 0.
  int readWrong = 0;
  std::vector<uint64_t> wrongSeeds;
};

// Adds one frame: `filled` the form marks it shows.
void Count(FormTally& tally, int32_t filled, const FormResult& result, uint64_t seed);

}  // namespace quorvel::accuracy
