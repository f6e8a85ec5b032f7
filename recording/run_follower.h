// Follows a reading run pass by pass and says when a sheet is to be recorded: how sure each
// located pass is of its reading, and what the sheet tracker decides from the passes in a row.
// Lives on the reading thread as an observer of the run; it changes nothing the run does, and
// its events are handed to whoever keeps the book.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/cover_check.h"
#include "engine/form_reading.h"
#include "engine/frame_pipeline.h"
#include "engine/number_reading.h"
#include "engine/reading_confidence.h"
#include "engine/sheet_tracker.h"
#include "template/question_list.h"

namespace quorvel::recording {

// The tracker's view of a pass: moving, not located, or located with its reading (a located
// pass without a graded list counts as not located). `reading` is filled for a located pass, with
// the student number when one was read and the form when the template has a form block, and
// must outlive the returned input.
PassInput TrackerInputOf(const FrameOutcome& outcome, const QuestionList* graded,
                         const cv::Mat* sheetPicture, const ConfidenceBand& band,
                         SheetReading& reading, const NumberReading* number = nullptr,
                         const FormReading* form = nullptr);

class RunFollower {
 public:
  explicit RunFollower(ConfidenceBand band = kDefaultConfidenceBand, TrackerOptions options = {});

  // One pass of the run: its outcome, the graded list when the sheet was located (else nullptr),
  // the straightened picture with grading's marks and the student number read (each may be
  // nullptr). With a cover reference set, a located pass whose picture shows something lying over
  // the sheet counts as uncertain. Returns the tracker's events in order.
  // With `coverPicture` (the gray straightened sheet), the cover check looks at it instead of
  // sheetPicture, which may then be in colour (the review picture).
  // With `form` (the template has a form block), a pass whose form needs a look is uncertain.
  std::vector<TrackerEvent> OnPass(const FrameOutcome& outcome, const QuestionList* graded,
                                   const cv::Mat* sheetPicture,
                                   const NumberReading* number = nullptr,
                                   const cv::Mat* coverPicture = nullptr,
                                   const FormReading* form = nullptr);

  // The template picture prepared for the cover check; an empty one turns the check off.
  void SetCoverReference(CoverReference reference) { cover_ = std::move(reference); }

  // The teacher accepts the reading of the sheet that waits for a look.
  std::optional<TrackerEvent> ConfirmPending() { return tracker_.ConfirmPending(); }

 private:
  ConfidenceBand band_;
  SheetTracker tracker_;
  SheetReading reading_;  // the latest located pass's reading
  CoverReference cover_;
  CoverWork coverWork_;
};

}  // namespace quorvel::recording
