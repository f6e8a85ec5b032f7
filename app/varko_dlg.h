// The main window: camera list, the numbered step buttons, the preview and result views and the
// score display. It owns what outlives one reading run (the question list with its answer key, the
// template picture, the views) and the reading session, which it starts, stops and observes.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "app/camera_lens.h"
#include "app/camera_preview.h"
#include "app/image_view.h"
#include "app/lens_store.h"
#include "app/reading_session.h"
#include "app/score_keeper.h"
#include "app/sheet_follower.h"
#include "template/number_columns.h"
#include "template/question_list.h"
#include "template/template_extras.h"
#include "ui/display/digi_static.h"
#include "ui/widgets/button_st.h"

class QEventLoop;

// Fixed control numbers of the main window.
enum MainWindowControl {
  IDC_PREVIEW = 1000,
  IDC_RESULT = 1001,
  IDC_UPDATE = 1003,
  IDC_TEMPLATE = 1004,
  IDC_ANSWERS = 1005,
  IDC_READ = 1006,
  IDC_CAMERAS = 1007,
  IDC_SCORE = 1040,
};

// A normal top-level window (minimise box, task-bar entry, fixed size) that the program runs
// modally: DoModal returns when it is closed.
class CVarkoDlg : public QWidget, private ReadingObserver {
  Q_OBJECT
 public:
  // How the modal run ended: every way of closing the window cancels it.
  enum ModalResult { IDCANCEL = 2 };

  CVarkoDlg();
  ~CVarkoDlg() override;

  // Shows the window and returns when it was closed (close box, Escape): IDCANCEL.
  int DoModal();

  // Button handlers; public so that the program's start-up and tests can drive them.
  void OnUpdateClicked();
  void LoadTemplate();
  void OnAnswersClicked();
  void OnReadClicked();
  void OnCameraSelChange();
  // "5.成绩记录": opens the results window over the book.
  void OnResultsClicked();

  // Recording while reading: the box "记录成绩" (on at start) and the book the sheets go to.
  // With the box off, reading is what it always was: no book is opened, nothing is recorded.
  bool IsRecording() const { return m_chkRecord->isChecked(); }
  void SetRecording(bool on) { m_chkRecord->setChecked(on); }
  void SetBookPath(const QString& path) { m_scoreKeeper->SetBookPath(path); }
  ScoreKeeper& Keeper() { return *m_scoreKeeper; }
  // The bar over the views that says recording failed or is off for the run (hidden while
  // recording works).
  QLabel* RecordingAlert() const { return m_recordAlert; }
  // The line under the views: what the score keeper said of the sheet on the digits (blank while
  // the digits show another one), or that the sheet on the desk lies the wrong way round.
  QLabel* SheetLine() const { return m_recordStatus; }
  // Beside the digits: whose sheet they show (number read, the roster's name) and its score out
  // of the most the key gives.
  QLabel* SheetOwner() const { return m_sheetOwner; }
  // The bar over the foot of the preview that says why the last run ended by itself (hidden
  // from the next start on).
  QLabel* StopNote() const { return m_stopNote; }

  // The camera picture while no reading run goes (the box "预览", on at start): the program's
  // own run turns it on before showing the window; without that call, or with the box off, the
  // preview stays blank until reading starts, as it always was. Each reading run stops it and
  // opens the camera itself; it comes back when the run has ended.
  void EnablePreview();
  bool IsPreviewing() const { return m_preview.Running(); }

  // The pause a close makes for the reading thread's last pass (OnClose, then OnCancel, 500 ms
  // each). kWhileReading pauses only while a reading thread still works, so that a window with
  // nothing running closes at once; kAlways pauses every time, as the window always did.
  enum class ClosePause { kWhileReading, kAlways };
  void SetClosePause(ClosePause pause) { m_closePause = pause; }
  // How many such pauses the closes of this window have made.
  int ClosePausesTaken() const { return m_closePausesTaken; }

  // Notes beside the answer dialog's outcome: on OK which questions are left without an answer,
  // on any other close that the previous key stays in force. Off gives the bare "答案未设置".
  void SetAnswerNotes(bool on) { m_answerNotes = on; }

  // Loads a template picture and its ".dat" file as LoadTemplate does after the file dialog.
  void LoadTemplateFrom(const QString& picturePath);

  void RefreshCameraList();
  void ReleaseViewImages();

  // Asks the reading run to stop and waits for the reading thread's end while the thread's
  // hand-overs (captions, message boxes, pictures) keep being delivered.
  void StopReading();
  // The lens of the run about to start, from what is kept for its camera; kept again after it.
  void StartLens();
  void KeepLens();
  // Asks a running or starting reading run to end after its current pass; does not wait.
  void RequestStop();

  // The question list with its answer key. Like every change of the list, SetQuestions first
  // waits for a reading thread's end.
  const quorvel::QuestionList& Questions() const { return m_questions; }
  // The student-number columns of the loaded template (none when it has no number block or its
  // number lines are bad: then no number is read).
  const quorvel::NumberColumns& NumberColumns() const { return m_extras.numberColumns; }
  // The orientation mark of the loaded template (none when it has none or its line is bad: then
  // sheets are graded as they lie).
  const std::optional<quorvel::OrientationMark>& OrientationMark() const {
    return m_extras.orientationMark;
  }
  void SetQuestions(quorvel::QuestionList questions);
  bool HasTemplatePicture() const { return !m_templateImage.empty(); }

  // The reading session the window starts and observes.
  ReadingSession& Session() { return m_session; }
  // The lens the last run straightened through (ideal before any run and with --exact-locator).
  quorvel::LensModel RunLens() const {
    return m_cameraLens ? m_cameraLens->Lens() : quorvel::LensModel{};
  }

  // Where LoadTemplate asks for a picture (an empty result is a cancelled dialog); tests replace
  // the file dialog.
  using TemplateFileChooser = std::function<QString(QWidget* parent)>;
  void SetTemplateFileChooser(TemplateFileChooser chooser);
  // Runs the answer settings dialog on a copy of the list; true with the new list on OK.
  using AnswersDialogRunner = std::function<bool(QWidget* parent, quorvel::QuestionList& list)>;
  void SetAnswersDialogRunner(AnswersDialogRunner runner);
  // The keys of every form of an exam in several forms, as the answer dialog hands them back
  // (form A's entry is replaced by the questions' own key when a run starts); a new template
  // clears them. Stops reading first.
  void SetFormKeys(quorvel::ExamKeys keys);

  // The update page; fixed when the program is built.
  static QString UpdatePageAddress();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;   // the close box: OnClose, then OnCancel
  void keyPressEvent(QKeyEvent* event) override;  // Escape: OnCancel

 private:
  // The layout of the window (positions in dialog units), made once by the constructor.
  void CreateControls();
  void SetUpWindowFrame();
  void CreateViews();
  void CreateUpdateButton();
  void CreateCameraChoice();
  void CreateStepButtons();
  void CreateScoreGroup();
  void CreateRecordingControls();
  void SetTabOrder();
  void BindHandlers();

  // Start-up once the controls exist, in this order.
  void OnInitDialog();
  void CreateViewImages();
  void SetUpStepButtons();
  void SetUpScoreDisplay();

  // What the reading session reports, on the reading thread.
  void OnScoreText(const std::string& text) override;
  void OnPreviewPicture(cv::Mat picture) override;
  void OnResultPicture(cv::Mat picture) override;
  void OnReadCaption(const std::string& caption) override;
  void OnMessage(const std::string& text, const std::string& reason) override;
  void OnPass(const quorvel::FrameOutcome& outcome, const quorvel::QuestionList* graded,
              const quorvel::NumberReading* number) override;
  void OnRunStopped(const char* why, const std::string& camera) override;

  // The sheet a located pass showed on the digits: its score and the number read.
  struct ShownSheet {
    std::string score;
    std::string number;
    bool operator==(const ShownSheet&) const = default;
  };
  enum class PassSeen { kLocated, kTurned, kEmpty, kMoving };
  // On the window's thread, in pass order with the keeper's statuses.
  void ShowPass(PassSeen seen, const ShownSheet& sheet);
  // A new text for the line; `aboutShownSheet`: it speaks of the sheet on the digits (else of
  // the run, and stays whatever the digits show).
  void SetSheetLine(const QString& text, bool aboutShownSheet);
  void ShowSheetLine();
  void ShowSheetOwner(const ShownSheet& sheet);
  // Before a run starts: no sheet shown yet, the key's maximum of this run.
  void ResetShownSheet();

  // Starts the preview when it is enabled and wanted and no run reads (by the read button).
  void StartPreviewIfIdle();
  void StopPreview() { m_preview.Stop(); }

  // The one way from the reading and preview threads to the window's thread: every picture,
  // score, caption, message and pass they report is a task run there in the order it was handed
  // over (see docs/architecture.md, "Threads"). The tasks wait in a queue of our own, announced
  // by a queued call, so that thread checkers see the hand-over (Qt's own locks are invisible to
  // them). UntilDone: the handing thread waits until the task has run (a message box closed).
  enum class HandOverWait { No, UntilDone };
  void HandOver(std::function<void()> task, HandOverWait wait);
  Q_INVOKABLE void RunHandOvers();
  // A picture for a view, handed over; one that a newer picture for the same view overtook
  // before it was shown is dropped, so a busy window thread never falls behind the camera.
  enum PictureView { kPreviewView, kResultView, kPictureViews };
  void HandOverPicture(PictureView view, cv::Mat picture);
  // Waits, delivering hand-overs but no user input, for `milliseconds`, or for the end of the
  // reading thread (readingThreadEnded); neither polls.
  void PauseKeepingHandOvers(int milliseconds);
  void WaitForReadingThread();

 signals:
  // Emitted on the reading thread as its last act, when the session's ThreadEnded() is true.
  void readingThreadEnded();

 private:
  // Before a run starts: makes the recorder when recording is on and the run can start.
  void BeginRecording();
  // A recording start without any answer key is refused (it would record every sheet with 0
  // points); true when it was.
  bool RefuseRecordingWithoutKey();
  // What the score keeper says: failures also go to the bar over the views.
  void OnKeeperStatus(const QString& status);
  void ShowRecordingAlert(const QString& text);
  // After a template was loaded: the key its exam last graded with, from the results book.
  void OfferStoredKey(const QString& picturePath);
  // The answer dialog's outcome, with the notes when they are on.
  QString AnswersTakenNote() const;
  QString AnswersKeptNote() const;

  void StopPauseAndRelease();
  void OnClose();
  void OnCancel();
  void EndModalRun(ModalResult result);

  QIcon m_hAppIcon;
  CImageView* m_previewView = nullptr;
  CImageView* m_resultView = nullptr;
  CButtonST* m_btnUpdate = nullptr;
  CButtonST* m_btnTemplate = nullptr;
  CButtonST* m_btnAnswers = nullptr;
  CButtonST* m_btnRead = nullptr;
  QComboBox* m_cameraList = nullptr;
  CDigiStatic* m_scoreDisplay = nullptr;
  CButtonST* m_btnResults = nullptr;
  QCheckBox* m_chkRecord = nullptr;
  QLabel* m_recordStatus = nullptr;
  QLabel* m_recordAlert = nullptr;
  QLabel* m_sheetOwner = nullptr;
  QLabel* m_stopNote = nullptr;
  QCheckBox* m_chkPreview = nullptr;
  bool m_previewEnabled = false;  // EnablePreview was called and the window is not closing
  // The window thread's view of the run: the sheet on the digits, the one the line's text is
  // about (none: about the run), that text, and whether the desk shows a turned sheet.
  std::optional<ShownSheet> m_shownSheet;
  std::optional<ShownSheet> m_lineSheet;
  QString m_lineText;
  bool m_sheetTurned = false;
  float m_maxScore = 0.0f;  // the most the run's key gives
  bool m_answerNotes = true;
  ClosePause m_closePause = ClosePause::kWhileReading;
  int m_closePausesTaken = 0;
  ScoreKeeper* m_scoreKeeper = nullptr;  // a child of the window
  quorvel::QuestionList m_questions;     // changed only while no reading thread works
  // The loaded template's number columns and orientation mark; same rule.
  quorvel::TemplateExtras m_extras;
  cv::Mat m_templateImage;
  QString m_templatePath;  // the picture of the loaded template
  TemplateFileChooser m_chooseTemplateFile;
  AnswersDialogRunner m_runAnswersDialog;
  // An exam in several forms (the template has a form block): every form's key as the answer
  // dialog or the book left it; form A's entry is replaced by m_questions' key when read.
  quorvel::ExamKeys m_formKeys;
  // m_formKeys with form A's key from m_questions; empty without a form block or a second form.
  quorvel::ExamKeys FormKeysOfRun() const;

  // The newest picture handed over per view; a picture task with another number is stale.
  std::atomic<uint64_t> m_newestPicture[kPictureViews] = {};

  std::mutex m_handOverLock;  // protects m_handOvers, m_handOversPosted, m_handOversDone
  std::condition_variable m_handOverDone;
  std::deque<std::function<void()>> m_handOvers;
  uint64_t m_handOversPosted = 0;
  uint64_t m_handOversDone = 0;

  QEventLoop* m_modalLoop = nullptr;  // while DoModal runs
  ModalResult m_modalResult = IDCANCEL;
  bool m_closing = false;  // a close is being handled; a second one waits for it

  // Its frames go to the preview slot; stopped by the destructor before the slots go.
  CameraPreview m_preview;
  // Observes the session: declared before it, so that it outlives its membership.
  SheetFollower m_follower;
  // The lenses learnt per camera, and the lens of the run going on (or last ended): the reading
  // thread uses it while it runs, so it is declared before the session too.
  quorvel::LensStore m_lensStore;
  std::optional<quorvel::CameraLens> m_cameraLens;
  // Last member: destroyed first, after the destructor has waited for the reading thread.
  ReadingSession m_session;
};
