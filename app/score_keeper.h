// Keeps the sheets a reading run confirms, on the window's thread: the results book (opened once,
// when the first run records), the recorder of the loaded template's exam (made anew when a run
// starts, with the key of that moment), the signals to the teacher and the results window. The
// sheets that wait for a look are kept in the book, so that they outlive the program.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sheet_tracker.h"
#include "recording/sheet_recorder.h"
#include "results/book.h"
#include "results/record_rules.h"
#include "template/answer_key_forms.h"
#include "template/question_list.h"
#include "ui/feedback/feedback.h"
#include "ui/results/pending_sheet.h"
#include "ui/results/results_window.h"

class ScoreKeeper : public QObject {
  Q_OBJECT
 public:
  // flashTarget: the widget framed green or amber (the preview view).
  explicit ScoreKeeper(QWidget* flashTarget, QObject* parent = nullptr);
  ~ScoreKeeper() override;

  // The book to record into; only before the first run records (default: DefaultBookPath).
  void SetBookPath(const QString& path) { m_bookPath = path; }
  const QString& BookPath() const { return m_bookPath; }

  // A recording run starts with this template and question list (the key as it is now) from
  // camera `source`. false when recording is off for the run: the book or the exam could not
  // be opened; the status line says so. `forms`: an exam in several forms, every form's key
  // (form A's is that of `questions`); each sheet is then recorded with the key of its form.
  bool BeginRun(const QString& templatePicture, const quorvel::QuestionList& questions,
                const QString& source, const quorvel::ExamKeys& forms = {});
  // A run that does not record: events that still arrive are dropped.
  void EndRecording();

  // What the tracker decided about a sheet.
  void Take(const quorvel::TrackerEvent& event);

  // Opens (or raises) the results window; it needs the book, which is opened here when no run
  // has opened it yet. nullptr when the book cannot be opened (the status line says why).
  quorvel::ui::ResultsWindow* ShowResultsWindow();
  quorvel::ui::ResultsWindow* ResultsWindow() const { return m_resultsWindow; }
  // Sheets this keeper put to wait for a look (in the book) while no results window showed them.
  const std::vector<quorvel::ui::PendingSheet>& Waiting() const { return m_waiting; }

  quorvel::feedback::Feedback& Feedback() { return *m_feedback; }
  const QString& Status() const { return m_status; }
  // The name the book's roster gives a student number, as read when the recording run began
  // ("" without a roster entry, or when no run records).
  QString RosterName(const std::string& number) const;

 signals:
  void statusChanged(const QString& status);
  // After statusChanged: a confirmed sheet went into the book, or the book refused it (the status
  // then says why).
  void sheetRecorded();
  void sheetRefused(const QString& status);

 private:
  bool OpenBook();
  void SetStatus(const QString& status);
  void Confirmed(const quorvel::TrackerEvent& event);
  void NeedsLook(const quorvel::TrackerEvent& event);
  // The sheet on the desk waits in the book: the teacher is told and the window shows it.
  void Waits(const quorvel::results::RecordVerdict& verdict);
  quorvel::ui::PendingSheet PendingOf(const quorvel::TrackerEvent& event) const;

  QWidget* m_flashTarget;
  QString m_bookPath;
  quorvel::feedback::Feedback* m_feedback;
  std::unique_ptr<quorvel::results::Book> m_book;
  std::unique_ptr<quorvel::recording::SheetRecorder> m_recorder;  // while a run records
  std::string m_source;
  // The sheet on the desk was handed over as needing a look: its later confirmation (it read
  // sure in the end) records nothing, since the teacher records it from the list.
  bool m_deskWaitsForLook = false;
  std::vector<quorvel::ui::PendingSheet> m_waiting;
  // Destroyed before the book it shows.
  QPointer<quorvel::ui::ResultsWindow> m_resultsWindow;
  QString m_status;
  std::map<std::string, std::string> m_roster;  // number -> name, of the recording run
};
