#include "app/score_keeper.h"

#include <algorithm>

#include "results/picture/sheet_picture.h"
#include "results/record_rules.h"
#include "results/roster.h"
#include "ui/results/book_message.h"
#include "ui/results/pending_tab.h"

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
  if (m_bookPath.isEmpty()) {
    SetStatus(tr("成绩记录已关闭：%1")
                  .arg(tr("没有放成绩册的文件夹（XDG_DATA_HOME 和 HOME 都没有设定）")));
    return false;
  }
  std::string error;
  quorvel::results::BookFailure failure;
  m_book = quorvel::results::Book::Open(m_bookPath.toStdString(),
                                        quorvel::results::BookMode::kWrite, &error, &failure);
  if (!m_book) {
    SetStatus(tr("成绩记录已关闭：%1").arg(quorvel::ui::BookMessage::Of(failure, error)));
  }
  return m_book != nullptr;
}

bool ScoreKeeper::BeginRun(const QString& templatePicture, const quorvel::QuestionList& questions,
                           const QString& source, const quorvel::ExamKeys& forms) {
  EndRecording();
  if (!OpenBook()) return false;
  const std::string picture = templatePicture.toStdString();
  std::string error;
  m_recorder = quorvel::recording::SheetRecorder::Open(
      *m_book, quorvel::recording::ExamNameFor(picture), picture + ".dat", questions, &error);
  if (!m_recorder ||
      (forms.forms.size() > 1 && !m_recorder->SetFormKeys(forms, questions, &error))) {
    m_recorder.reset();
    SetStatus(tr("成绩记录已关闭：%1").arg(quorvel::ui::BookMessage::Of(*m_book, error)));
    return false;
  }
  m_source = source.toStdString();
  // Read once a run: names are looked up on every located pass. A roster that cannot be read
  // only means that no names are shown.
  std::vector<quorvel::results::RosterEntry> roster;
  if (quorvel::results::ListRoster(*m_book, roster, nullptr)) {
    for (auto& entry : roster) m_roster[entry.number] = std::move(entry.name);
  }
  // A book made just now is said so: a mistyped --book names a file the teacher did not mean.
  // (A book opened for writing has no other note.)
  const QString path = QString::fromStdString(m_book->path());
  SetStatus(m_book->note().empty() ? tr("记录成绩到 %1").arg(path)
                                   : tr("记录成绩到 %1（新建的成绩册）").arg(path));
  return true;
}

QString ScoreKeeper::RosterName(const std::string& number) const {
  const auto found = m_roster.find(number);
  return found == m_roster.end() ? QString() : QString::fromStdString(found->second);
}

void ScoreKeeper::EndRecording() {
  m_recorder.reset();
  m_roster.clear();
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
  quorvel::results::RecordVerdict verdict;
  std::string error;
  switch (m_recorder->Record(event.reading, event.sheetPicture, m_source,
                             quorvel::results::Review::kAsRead, verdict, &error)) {
    case quorvel::recording::RecordResult::kRecorded:
      SetStatus(tr("已记录：%1 分").arg(QString::number(verdict.record.score, 'f', 1)));
      emit sheetRecorded();
      m_feedback->Signal(quorvel::feedback::Event::kRecorded, m_flashTarget);
      if (m_resultsWindow) m_resultsWindow->RecordAdded(verdict.record.id);
      break;
    case quorvel::recording::RecordResult::kAlreadyRecorded:
      SetStatus(tr("这张卷子已经记录过"));
      break;
    case quorvel::recording::RecordResult::kWaits:
      Waits(verdict);
      break;
    case quorvel::recording::RecordResult::kFailed:
      SetStatus(tr("没有记下这张卷子：%1").arg(quorvel::ui::BookMessage::Of(*m_book, error)));
      emit sheetRefused(m_status);
      break;
  }
}

void ScoreKeeper::NeedsLook(const quorvel::TrackerEvent& event) {
  quorvel::ui::PendingSheet sheet = PendingOf(event);
  quorvel::results::RecordVerdict verdict;
  std::string error;
  if (!quorvel::results::WaitForLook(*m_book, sheet, verdict, &error)) {
    SetStatus(
        tr("待确认的卷子没有存进成绩册：%1").arg(quorvel::ui::BookMessage::Of(*m_book, error)));
    return;
  }
  if (verdict.outcome == quorvel::results::RecordOutcome::kAlreadyRecorded) {
    SetStatus(tr("这张卷子已经记录过"));
    return;
  }
  Waits(verdict);
}

void ScoreKeeper::Waits(const quorvel::results::RecordVerdict& verdict) {
  m_deskWaitsForLook = true;
  const quorvel::ui::PendingSheet& sheet = verdict.waiting;
  if (m_resultsWindow) {
    m_resultsWindow->PendingChanged();
  } else {
    const auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
                                   [&](const auto& w) { return w.id == sheet.id; });
    if (same != m_waiting.end()) {
      *same = sheet;
    } else {
      m_waiting.push_back(sheet);
    }
  }
  const QString why = quorvel::ui::PendingTab::WaitText(sheet, verdict.otherGradedAt);
  SetStatus(why.isEmpty() ? tr("这张卷子待确认") : tr("这张卷子待确认：%1").arg(why));
  m_feedback->Signal(quorvel::feedback::Event::kNeedsLook, m_flashTarget);
}

quorvel::ui::PendingSheet ScoreKeeper::PendingOf(const quorvel::TrackerEvent& event) const {
  quorvel::ui::PendingSheet sheet;
  sheet.examId = m_recorder->exam().id;
  sheet.keyId = m_recorder->key().id;
  const quorvel::SheetReading& reading = event.reading;
  if (reading.hasForm && !quorvel::FormNeedsLook(reading.form)) {
    sheet.form = reading.form.form;
    sheet.keyId = m_recorder->KeyOfForm(reading.form.form).id;
  } else if (reading.hasForm) {
    sheet.reason = quorvel::results::WaitReason::kFormUnread;  // no key can be told for it
  }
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
  sheet.boxes = m_recorder->boxes();
  return sheet;
}

quorvel::ui::ResultsWindow* ScoreKeeper::ShowResultsWindow() {
  if (!m_resultsWindow) {
    if (!OpenBook()) return nullptr;
    m_resultsWindow = new quorvel::ui::ResultsWindow(*m_book);
    m_resultsWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_waiting.clear();  // the window shows every sheet that waits in the book
  }
  m_resultsWindow->show();
  m_resultsWindow->raise();
  m_resultsWindow->activateWindow();
  return m_resultsWindow;
}
