#include "engine/sheet_tracker.h"

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

cv::Mat CopyOf(const cv::Mat* picture) {
  return picture ? picture->clone() : cv::Mat();
}

// Adds `more` to `into`, keeping it ascending without repeats.
void Merge(std::vector<int>& into, const std::vector<int>& more) {
  into.insert(into.end(), more.begin(), more.end());
  std::sort(into.begin(), into.end());
  into.erase(std::unique(into.begin(), into.end()), into.end());
}

// Adds to `into` the questions whose marks differ between a and b.
void AddChangedQuestions(const SheetReading& a, const SheetReading& b, std::vector<int>& into) {
  std::vector<int> changed;
  const size_t n = std::min(a.questions.size(), b.questions.size());
  for (size_t i = 0; i < n; ++i) {
    if (a.questions[i].markedMask != b.questions[i].markedMask) {
      changed.push_back(static_cast<int>(i));
    }
  }
  Merge(into, changed);
}

// True when b reads other marks than a on more than half of the questions: not a bubble or two
// of one sheet wavering, but another sheet.
bool AnotherSheet(const SheetReading& a, const SheetReading& b) {
  if (a.questions.size() != b.questions.size()) return true;
  size_t changed = 0;
  for (size_t i = 0; i < a.questions.size(); ++i) {
    if (a.questions[i].markedMask != b.questions[i].markedMask) ++changed;
  }
  return 2 * changed > a.questions.size();
}

}  // namespace

SheetTracker::SheetTracker(TrackerOptions options) : options_(options) {}

std::vector<TrackerEvent> SheetTracker::Feed(const PassInput& pass) {
  switch (pass.kind) {
    case PassKind::kMoving:
      return {};
    case PassKind::kLocated:
      if (pass.reading) return OnLocated(*pass.reading, pass.sheetPicture);
      break;
    case PassKind::kNotLocated:
      break;
  }
  return OnNotLocated();
}

std::optional<TrackerEvent> SheetTracker::ConfirmPending() {
  if (state_ != DeskState::kPending) return std::nullopt;
  state_ = DeskState::kRecorded;
  return DeskEvent(TrackerEventKind::kSheetConfirmed);
}

std::vector<TrackerEvent> SheetTracker::OnNotLocated() {
  candidate_.reset();
  candidatePicture_.release();
  doubtfulQuestions_.clear();
  doubtfulDigits_.clear();
  agreeing_ = 0;
  certain_ = 0;
  unsettled_ = 0;
  flickering_.clear();
  if (state_ == DeskState::kEmpty) return {};
  if (++emptyPasses_ < options_.gonePasses) return {};
  std::vector<TrackerEvent> events{DeskEvent(TrackerEventKind::kSheetGone)};
  state_ = DeskState::kEmpty;
  desk_ = SheetReading{};
  deskPicture_.release();
  emptyPasses_ = 0;
  return events;
}

void SheetTracker::FollowCandidate(const SheetReading& reading, const cv::Mat* picture) {
  const bool certain = !reading.Uncertain();
  if (candidate_ && candidate_->SameMarks(reading)) {
    ++agreeing_;
    Merge(doubtfulQuestions_, reading.UncertainQuestions());
    Merge(doubtfulDigits_, reading.UncertainDigits());
    if (certain) ++certain_;
    // Keep a sure reading (and its picture) once there is one; copy only when that changes.
    if (certain && candidate_->Uncertain()) {
      *candidate_ = reading;
      candidatePicture_ = CopyOf(picture);
    }
    return;
  }
  if (candidate_) AddChangedQuestions(*candidate_, reading, flickering_);
  candidate_ = reading;
  candidatePicture_ = CopyOf(picture);
  doubtfulQuestions_ = reading.UncertainQuestions();
  doubtfulDigits_ = reading.UncertainDigits();
  agreeing_ = 1;
  certain_ = certain ? 1 : 0;
}

std::vector<TrackerEvent> SheetTracker::OnLocated(const SheetReading& reading,
                                                  const cv::Mat* picture) {
  emptyPasses_ = 0;
  FollowCandidate(reading, picture);
  const int k = std::max(options_.confirmPasses, 1);
  const bool sure = certain_ >= k;

  if (state_ != DeskState::kEmpty && desk_.SameMarks(*candidate_)) {
    // The sheet on the desk, still in view: recorded once; a flagged one once it reads sure.
    unsettled_ = 0;
    flickering_.clear();
    if (state_ == DeskState::kPending && sure) {
      desk_ = *candidate_;
      deskPicture_ = candidatePicture_;
      state_ = DeskState::kRecorded;
      return {DeskEvent(TrackerEventKind::kSheetConfirmed)};
    }
    return {};
  }
  if (agreeing_ >= k) {
    if (sure) return TakeCandidate(DeskState::kRecorded);
    if (agreeing_ - certain_ >= std::max(options_.doubtfulPasses, 1)) {
      return TakeCandidate(DeskState::kPending);
    }
  }
  // A flagged sheet that keeps wavering is not flagged again; another sheet laid on it is.
  if (++unsettled_ >= std::max(options_.unsettledPasses, k) &&
      (state_ != DeskState::kPending || AnotherSheet(desk_, *candidate_))) {
    return TakeCandidate(DeskState::kPending);
  }
  return {};
}

std::vector<TrackerEvent> SheetTracker::TakeCandidate(DeskState state) {
  std::vector<TrackerEvent> events;
  if (state_ != DeskState::kEmpty) events.push_back(DeskEvent(TrackerEventKind::kSheetGone));
  desk_ = *candidate_;
  deskPicture_ = candidatePicture_;
  state_ = state;
  TrackerEvent event = DeskEvent(state == DeskState::kRecorded ? TrackerEventKind::kSheetConfirmed
                                                               : TrackerEventKind::kNeedsLook);
  if (state == DeskState::kPending) {
    // Every question in doubt during the agreeing row, and those that changed before it.
    event.questions = doubtfulQuestions_;
    Merge(event.questions, flickering_);
    event.digits = doubtfulDigits_;
  }
  unsettled_ = 0;
  flickering_.clear();
  events.push_back(std::move(event));
  return events;
}

TrackerEvent SheetTracker::DeskEvent(TrackerEventKind kind) const {
  TrackerEvent event;
  event.kind = kind;
  event.reading = desk_;
  if (kind != TrackerEventKind::kSheetGone) event.sheetPicture = deskPicture_;
  return event;
}

}  // namespace quorvel
