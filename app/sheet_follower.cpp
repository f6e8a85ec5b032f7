#include "app/sheet_follower.h"

#include "engine/review_picture.h"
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
  m_seen.release();
  m_form.reset();
  m_formBlock = extras.formBlock;
  m_formThreshold = m_formBlock ? quorvel::FormFillThreshold(questions, *m_formBlock) : 0;
  m_columns = extras.numberColumns;
  m_numberThreshold = quorvel::NumberFillThreshold(questions, m_columns);
}

void SheetFollower::OnSeenPicture(cv::Mat picture) {
  if (m_following == Following::kOn) m_seen = std::move(picture);
}

void SheetFollower::OnSheetForm(const quorvel::FormReading* form) {
  if (form) {
    m_form = *form;
  } else {
    m_form.reset();
  }
}

void SheetFollower::OnPass(const quorvel::FrameOutcome& outcome,
                           const quorvel::QuestionList* graded,
                           const quorvel::NumberReading* number) {
  if (m_following == Following::kOff) return;
  const bool pictured = outcome.located && graded && !m_seen.empty();
  if (pictured) {
    quorvel::DrawReviewPicture(m_seen, *graded, m_review);
    if (number) {
      quorvel::DrawReviewNumber(m_review, m_columns, *number, m_numberThreshold);
    }
    if (m_form && m_formBlock) {
      quorvel::DrawReviewForm(m_review, *m_formBlock, *m_form, m_formThreshold);
    }
  }
  for (quorvel::TrackerEvent& event :
       m_follower.OnPass(outcome, graded, pictured ? &m_review : nullptr, number,
                         pictured ? &m_seen : nullptr, m_form ? &*m_form : nullptr)) {
    m_sink(std::move(event));
  }
}
