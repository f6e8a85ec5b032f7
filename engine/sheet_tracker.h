// Decides, from the outcome of every pass of the reading loop, when a sheet on the desk is
// recorded: only after several passes in a row agree, once per sheet however long it stays, and
// never silently when the reading is not sure. Plain and single-threaded; an observer of the
// loop that changes nothing the loop does.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/reading_confidence.h"

namespace quorvel {

struct TrackerOptions {
  // Located passes in a row (moving passes between them do not break the row) that must read the
  // same marks and number before a sheet is taken; it is recorded once this many of the passes of
  // that unchanged reading were certain, in a row or not.
  int confirmPasses = 3;
  // Uncertain passes of one unchanged reading (read the same way at least confirmPasses times)
  // after which it is reported as needing a look, unless confirmPasses of its passes were certain
  // first: a sheet whose doubt comes and goes with the sensor's noise gets the passes to prove
  // itself, one that stays in doubt is flagged soon.
  int doubtfulPasses = 4;
  // Passes in a row that locate no sheet (moving passes between them neither count nor break the
  // row) after which the sheet on the desk counts as gone.
  int gonePasses = 5;
  // Located passes in a row that read something other than the sheet on the desk without ever
  // agreeing confirmPasses times (a bubble flickering across the threshold) after which the
  // latest reading is reported as needing a look rather than left unreported. When the sheet on
  // the desk already waits for a look, only a reading that differs from it on more than half of
  // the questions (another sheet laid on it) is reported.
  int unsettledPasses = 9;
};

enum class PassKind { kMoving, kNotLocated, kLocated };

// One pass as the tracker sees it. The pointers are the caller's and are only read during Feed.
struct PassInput {
  PassKind kind = PassKind::kNotLocated;
  const SheetReading* reading = nullptr;  // needed when located
  const cv::Mat* sheetPicture = nullptr;  // straightened picture with grading's marks, if any
};

enum class TrackerEventKind {
  kSheetConfirmed,  // record this sheet
  kNeedsLook,       // read the same way, but too often not sure of some questions or digits
  kSheetGone,       // the sheet last confirmed or flagged has left the desk or was covered
};

struct TrackerEvent {
  TrackerEventKind kind = TrackerEventKind::kSheetConfirmed;
  SheetReading reading;        // the sheet concerned
  cv::Mat sheetPicture;        // the tracker's own copy, never written again (empty for kSheetGone)
  std::vector<int> questions;  // kNeedsLook: questions in doubt (0 = question 1), ascending
  std::vector<int> digits;     // kNeedsLook: digits of the number in doubt
};

class SheetTracker {
 public:
  explicit SheetTracker(TrackerOptions options = {});

  // Takes one pass; returns what it decides, in order (a kSheetGone before the next sheet's
  // event when one sheet replaces another). A located pass without a reading counts as not
  // located.
  std::vector<TrackerEvent> Feed(const PassInput& pass);

  // The teacher has looked at the sheet that needs a look and accepts its reading: returns its
  // kSheetConfirmed, or nothing when no sheet is waiting.
  std::optional<TrackerEvent> ConfirmPending();

  bool HasPending() const { return state_ == DeskState::kPending; }

 private:
  enum class DeskState { kEmpty, kRecorded, kPending };

  void FollowCandidate(const SheetReading& reading, const cv::Mat* picture);
  std::vector<TrackerEvent> OnLocated(const SheetReading& reading, const cv::Mat* picture);
  std::vector<TrackerEvent> OnNotLocated();
  // Puts the candidate on the desk (after a kSheetGone for the sheet there) as recorded or
  // needing a look.
  std::vector<TrackerEvent> TakeCandidate(DeskState state);
  TrackerEvent DeskEvent(TrackerEventKind kind) const;

  TrackerOptions options_;

  // The sheet last confirmed or flagged, while it is on the desk.
  DeskState state_ = DeskState::kEmpty;
  SheetReading desk_;
  cv::Mat deskPicture_;

  // The reading the latest located passes agree on.
  std::optional<SheetReading> candidate_;
  cv::Mat candidatePicture_;
  int agreeing_ = 0;                    // located passes in a row with the candidate's marks
  int certain_ = 0;                     // of those, the ones that were certain
  std::vector<int> doubtfulQuestions_;  // uncertain in any pass of the row
  std::vector<int> doubtfulDigits_;
  int emptyPasses_ = 0;          // not-located passes in a row
  int unsettled_ = 0;            // located passes in a row not reading the desk's sheet
  std::vector<int> flickering_;  // questions whose marks changed during those passes
};

}  // namespace quorvel
