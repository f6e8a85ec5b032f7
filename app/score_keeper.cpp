#include "app/score_keeper.h"

#include <algorithm>
#include <climits>

#include "results/picture/sheet_picture.h"

namespace {

// The box around a question's bubble windows, in the straightened picture's pixels.
quorvel::ui::QuestionBox BoxOf(const quorvel::QuestionItem& q) {
  if (q.bubbles.empty()) return {};
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const quorvel::BubbleSpot& b : q.bubbles) {
    left = std::min(left, b.x);
    top = std::min(top, b.y);
    right = std::max(right, b.x + q.boxWidth);
    bottom = std::max(bottom, b.y + q.boxHeight);
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace

ScoreKeeper::ScoreKeeper(QWidget* flashTarget, QObject* parent)
    : QObject(parent),
      m_flashTarget(flashTarget),
      m_bookPath(QString::fromStdString(quorvel::results::DefaultBookPath())),
      m_feedback(new quorvel::feedback::Feedback(this)) {}

ScoreKeeper::~ScoreKeeper() {
  delete m_resultsWindow;  // before the book it shows
}

void ScoreKeeper::SetStatus(const QString& status) {
  m_status = status;
  emit statusChanged(status);
}

bool ScoreKeeper::OpenBook() {
  if (m_book) return true;
  std::string error;
  if (m_bookPath.isEmpty()) {
    error = "no folder for the results book (neither XDG_DATA_HOME nor HOME is set)";
  } else {
    m_book = quorvel::results::Book::Open(m_bookPath.toStdString(),
                                          quorvel::results::BookMode::kWrite, &error);
  }
  if (!m_book) SetStatus(tr("成绩记录已关闭：%1").arg(QString::fromStdString(error)));
  return m_book != nullptr;
}

bool ScoreKeeper::BeginRun(const QString& templatePicture, const quorvel::QuestionList& questions,
                           const QString& source) {
  EndRecording();
  if (!OpenBook()) return false;
  const std::string picture = templatePicture.toStdString();
  std::string error;
  m_recorder = quorvel::recording::SheetRecorder::Open(
      *m_book, quorvel::recording::ExamNameFor(picture), picture + ".dat", questions, &error);
  if (!m_recorder) {
    SetStatus(tr("成绩记录已关闭：%1").arg(QString::fromStdString(error)));
    return false;
  }
  m_questions = questions;
  m_source = source.toStdString();
  SetStatus(tr("记录成绩到 %1").arg(QString::fromStdString(m_book->path())));
  return true;
}

void ScoreKeeper::EndRecording() {
  m_recorder.reset();
  m_deskWaitsForLook = false;
}

void ScoreKeeper::Take(const quorvel::TrackerEvent& event) {
  if (!m_recorder) return;
  switch (event.kind) {
    case quorvel::TrackerEventKind::kSheetConfirmed:
      Confirmed(event);
      break;
    case quorvel::TrackerEventKind::kNeedsLook:
      NeedsLook(event);
      break;
    case quorvel::TrackerEventKind::kSheetGone:
      m_deskWaitsForLook = false;
      break;
  }
}

void ScoreKeeper::Confirmed(const quorvel::TrackerEvent& event) {
  if (m_deskWaitsForLook) {
    SetStatus(tr("这张卷子在待确认列表里，请在成绩记录中确认"));
    return;
  }
  quorvel::results::SheetRecord record;
  std::string error;
  switch (m_recorder->Record(event.reading, event.sheetPicture, m_source,
                             quorvel::results::Review::kAsRead, record, &error)) {
    case quorvel::recording::RecordResult::kRecorded:
      SetStatus(tr("已记录：%1 分").arg(QString::number(record.score, 'f', 1)));
      m_feedback->Signal(quorvel::feedback::Event::kRecorded, m_flashTarget);
      if (m_resultsWindow) m_resultsWindow->RecordAdded(record.id);
      break;
    case quorvel::recording::RecordResult::kAlreadyRecorded:
      SetStatus(tr("这张卷子已经记录过"));
      break;
    case quorvel::recording::RecordResult::kFailed:
      SetStatus(tr("没有记下这张卷子：%1").arg(QString::fromStdString(error)));
      break;
  }
}

void ScoreKeeper::NeedsLook(const quorvel::TrackerEvent& event) {
  m_deskWaitsForLook = true;
  quorvel::ui::PendingSheet sheet = PendingOf(event);
  if (m_resultsWindow) {
    m_resultsWindow->AddPending(std::move(sheet));
  } else {
    m_waiting.push_back(std::move(sheet));
  }
  SetStatus(tr("这张卷子待确认"));
  m_feedback->Signal(quorvel::feedback::Event::kNeedsLook, m_flashTarget);
}

quorvel::ui::PendingSheet ScoreKeeper::PendingOf(const quorvel::TrackerEvent& event) const {
  quorvel::ui::PendingSheet sheet;
  sheet.examId = m_recorder->exam().id;
  sheet.keyId = m_recorder->key().id;
  sheet.studentNumber = event.reading.number;
  sheet.source = m_source;
  for (const quorvel::QuestionReading& q : event.reading.questions) {
    sheet.readMasks.push_back(q.markedMask);
  }
  sheet.uncertain = event.questions;
  if (!event.sheetPicture.empty()) {
    std::string error;
    if (!quorvel::results::EncodeSheetPicture(event.sheetPicture, sheet.png, &error)) {
      sheet.png.clear();
    }
  }
  for (const quorvel::QuestionItem& q : m_questions) sheet.boxes.push_back(BoxOf(q));
  return sheet;
}

quorvel::ui::ResultsWindow* ScoreKeeper::ShowResultsWindow() {
  if (!m_resultsWindow) {
    if (!OpenBook()) return nullptr;
    m_resultsWindow = new quorvel::ui::ResultsWindow(*m_book);
    m_resultsWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    for (quorvel::ui::PendingSheet& sheet : m_waiting)
      m_resultsWindow->AddPending(std::move(sheet));
    m_waiting.clear();
  }
  m_resultsWindow->show();
  m_resultsWindow->raise();
  m_resultsWindow->activateWindow();
  return m_resultsWindow;
}
