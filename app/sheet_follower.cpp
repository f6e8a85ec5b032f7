#include "app/sheet_follower.h"

#include "recording/run_follower.h"

SheetFollower::SheetFollower(EventSink sink) : m_sink(std::move(sink)) {}

void SheetFollower::BeginRun(Following following) {
  m_following = following;
  m_tracker = quorvel::SheetTracker();
  m_reading = quorvel::SheetReading();
  m_picture.release();
}

void SheetFollower::OnResultPicture(cv::Mat picture) {
  if (m_following == Following::kOn) m_picture = std::move(picture);
}

void SheetFollower::OnPass(const quorvel::FrameOutcome& outcome,
                           const quorvel::QuestionList* graded,
                           const quorvel::NumberReading* number) {
  if (m_following == Following::kOff) return;
  const quorvel::PassInput pass =
      quorvel::recording::TrackerInputOf(outcome, graded, m_picture.empty() ? nullptr : &m_picture,
                                         quorvel::kDefaultConfidenceBand, m_reading);
  if (pass.kind == quorvel::PassKind::kLocated && number) {
    m_reading.number = number->number;
    m_reading.digitsUncertain = number->digitsUncertain;
  }
  for (quorvel::TrackerEvent& event : m_tracker.Feed(pass)) m_sink(std::move(event));
}
