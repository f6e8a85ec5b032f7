#include "app/sheet_follower.h"

#include "recording/run_follower.h"
#include "template/frame_size.h"

SheetFollower::SheetFollower(EventSink sink) : m_sink(std::move(sink)) {}

void SheetFollower::BeginRun(Following following, const cv::Mat& templatePicture,
                             const quorvel::QuestionList& questions,
                             const quorvel::TemplateExtras& extras) {
  m_following = following;
  m_follower = quorvel::recording::RunFollower();
  quorvel::CoverReference cover;
  if (following == Following::kOn &&
      quorvel::PrepareCoverReference(templatePicture, questions, extras,
                                     cv::Size(quorvel::kFrameWidth, quorvel::kFrameHeight),
                                     cover)) {
    m_follower.SetCoverReference(std::move(cover));
  }
  m_picture.release();
}

void SheetFollower::OnResultPicture(cv::Mat picture) {
  if (m_following == Following::kOn) m_picture = std::move(picture);
}

void SheetFollower::OnPass(const quorvel::FrameOutcome& outcome,
                           const quorvel::QuestionList* graded,
                           const quorvel::NumberReading* number) {
  if (m_following == Following::kOff) return;
  for (quorvel::TrackerEvent& event :
       m_follower.OnPass(outcome, graded, m_picture.empty() ? nullptr : &m_picture, number)) {
    m_sink(std::move(event));
  }
}
