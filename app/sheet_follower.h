// Follows a reading run on the reading thread and says when a sheet is to be recorded: how sure
// each located pass is of its answers and student number, and what the sheet tracker makes of
// the passes in a row. It changes nothing the run does; its events go, by value, to whoever keeps
// the book (the window's thread), so the reading thread never waits for the book or a sound.
// The picture an event carries is the sheet's review picture (colour).
#pragma once

#include <functional>
#include <optional>

#include <opencv2/core.hpp>

#include "app/reading_session.h"
#include "engine/reading_confidence.h"
#include "engine/sheet_tracker.h"
#include "recording/run_follower.h"

class SheetFollower : public ReadingObserver {
 public:
  // Receives every event of the tracker, on the reading thread.
  using EventSink = std::function<void(quorvel::TrackerEvent event)>;
  enum class Following { kOn, kOff };

  explicit SheetFollower(EventSink sink);

  // Before a run starts (no reading thread works): a fresh tracker, and whether this run is
  // followed at all (kOff: every pass is passed by).
  // With the template picture (gray, as the teacher loaded it), its questions and extras, a pass
  // whose sheet something lies over counts as uncertain; an empty picture turns that check off.
  void BeginRun(Following following, const cv::Mat& templatePicture = {},
                const quorvel::QuestionList& questions = {},
                const quorvel::TemplateExtras& extras = {});

  void OnSeenPicture(cv::Mat picture) override;
  void OnSheetForm(const quorvel::FormReading* form) override;
  void OnPass(const quorvel::FrameOutcome& outcome, const quorvel::QuestionList* graded,
              const quorvel::NumberReading* number) override;

 private:
  EventSink m_sink;
  Following m_following = Following::kOff;
  quorvel::recording::RunFollower m_follower;
  quorvel::NumberColumns m_columns;  // the template's digit columns
  int64_t m_numberThreshold = 0;     // and their fill threshold, for the run's questions
  cv::Mat m_seen;    // the latest located pass's sheet as seen (shared, never written)
  cv::Mat m_review;  // its review picture, which the tracker copies when it keeps it
  std::optional<quorvel::FormReading> m_form;     // the form of this pass, with a form block
  std::optional<quorvel::FormBlock> m_formBlock;  // the template's form block
  int64_t m_formThreshold = 0;                    // and its fill threshold
};
