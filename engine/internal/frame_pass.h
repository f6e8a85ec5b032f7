// The steps of one pass of the reading loop, for the readers built on it: up to the sheet found,
// straightened and its orientation checked; grading with a chosen list; the status drawn last.
// ProcessFrame runs them in this order; the sheet reader reads the form in between, so that a
// sheet is graded once, with its own form's key.
#pragma once

#include <opencv2/core.hpp>

#include "engine/frame_pipeline.h"
#include "template/orientation_mark.h"
#include "template/question_list.h"

namespace quorvel::internal {

// Whether a pass compares the frame with the previous one or takes it as a still picture.
enum class Motion { kCompare, kStill };

// Resets the reading state of `questions`, converts the frame, checks motion, finds and
// straightens the sheet and checks its orientation mark (with `mark`). False: the frame cannot
// be read at all (outcome ">no detect", the work set left alone, nothing to draw).
bool LocatePass(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions, Motion motion,
                FrameOrientation orientation, const OrientationMark* mark, cv::Point windowShift,
                FrameOutcome& outcome);

// A located sheet that shows its mark in place (or has none to show): the one a pass grades.
bool Gradable(const FrameOutcome& outcome);

// Grades the straightened sheet with a copy of `list` in `graded` (reading state reset, windows
// moved by windowShift), keeping the sheet as seen first; the outcome becomes located.
void GradePass(FrameWorkSet& work, const QuestionList& list, QuestionList& graded,
               cv::Point windowShift, FrameOutcome& outcome);

// The pause of the pass and its status text drawn into the gray frame.
void FinishPass(FrameWorkSet& work, FrameOutcome& outcome);

}  // namespace quorvel::internal
