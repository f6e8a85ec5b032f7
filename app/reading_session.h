// A reading session: the reading thread that checks that reading can start, opens the chosen
// camera and grades frame after frame with the engine until it is asked to stop or the camera
// fails. It owns everything a run uses (camera source, work set, its copy of the question list)
// and reports through observers; it knows nothing of windows or Qt.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "app/camera_lens.h"
#include "app/translatable_text.h"
#include "camera/camera_ds.h"
#include "engine/frame_pipeline.h"
#include "engine/sheet_reader.h"
#include "template/question_list.h"
#include "template/template_extras.h"

// Captions of the read button: "start" while no run goes; a run puts it back when it refuses or
// ends. Reported in Chinese; the window shows them translated (kSessionTextContext).
inline constexpr const char* kCaptionStart = QUORVEL_TRANSLATE_NOOP("ReadingSession", "4.开始读卡");
inline constexpr const char* kCaptionStop = QUORVEL_TRANSLATE_NOOP("ReadingSession", "4.停止读卡");
// The refusal of a start without a template; the window also gives it for a recording start
// without any answer key.
inline constexpr const char* kMessageNoTemplate =
    QUORVEL_TRANSLATE_NOOP("ReadingSession", "请先设置\"模板\"与\"答案\"后，在进行此操作！");

// Why a run that was not asked to stop ended: its camera gave no picture (unplugged, a replay
// folder taken away) or one of another size. %1 is the camera's name.
inline constexpr const char* kStoppedNoPicture =
    QUORVEL_TRANSLATE_NOOP("ReadingSession", "读卡已停止：“%1”不再送来画面");
inline constexpr const char* kStoppedOtherSize =
    QUORVEL_TRANSLATE_NOOP("ReadingSession", "读卡已停止：“%1”送来的画面大小变了");

// What a run reports, in this order on every pass: score text (located sheet only), preview
// picture, result and seen pictures (located sheet only), the pass itself. Called on the thread
// that runs ReadingLoop, normally the reading thread; every method does nothing unless overridden.
class ReadingObserver {
 public:
  virtual ~ReadingObserver() = default;

  // The score of a located sheet, formatted "%.1f".
  virtual void OnScoreText(const std::string& /*text*/) {}
  // The gray frame of the pass with its status text. The picture is a copy made for the
  // observers, which share it: nobody writes into it, so it may be kept and read on any thread.
  virtual void OnPreviewPicture(cv::Mat /*picture*/) {}
  // The straightened sheet with grading's marks, after a pass that located the sheet; a copy as
  // above.
  virtual void OnResultPicture(cv::Mat /*picture*/) {}
  // The same straightened sheet as it was before grading drew into it (gray, what the review
  // picture is drawn over), right after the result picture; a copy as above.
  virtual void OnSeenPicture(cv::Mat /*picture*/) {}
  // Every pass, after the pictures: its outcome and, when the sheet was located, the graded copy
  // of the question list and the student number read from the sheet (nullptr otherwise; the
  // number is blank when the template has no digit columns). All are valid only during the call.
  virtual void OnPass(const quorvel::FrameOutcome& /*outcome*/,
                      const quorvel::QuestionList* /*graded*/,
                      const quorvel::NumberReading* /*number*/) {}
  // Every pass, right before OnPass: the form read from the sheet when it was located and the
  // template has a form block (nullptr otherwise). Valid only during the call.
  virtual void OnSheetForm(const quorvel::FormReading* /*form*/) {}
  // The read button's caption changes (kCaptionStart when a run refuses or ends).
  virtual void OnReadCaption(const std::string& /*caption*/) {}
  // A message for the user, in Chinese (translated by the window, kSessionTextContext), and the
  // camera's reason for it when it gave one ("cannot open /dev/video0: Permission denied"; not
  // translated, empty when there is none), shown after the text. The run waits until this
  // returns, that is until the user closed it.
  virtual void OnMessage(const std::string& /*text*/, const std::string& /*reason*/) {}
  // The run ended by itself, before its caption goes back to kCaptionStart: `why` is one of the
  // kStopped texts (Chinese, translated by the window), `camera` the camera's name. Not called
  // for a run that was asked to stop, or that ended with a message.
  virtual void OnRunStopped(const char* /*why*/, const std::string& /*camera*/) {}
};

// The camera list of the window when reading starts.
struct CameraChoice {
  int entries = 0;    // entries in the list
  int selected = -1;  // position of the selected entry (camera `selected` of the camera source)
};

class ReadingSession {
 public:
  // Idle: no reading thread works. Starting: the thread makes its first checks. Running: the run
  // goes on (the running flag of the program is set). Stopping: a stop was asked for or the run
  // is ending; the thread still works.
  enum class RunState { Idle, Starting, Running, Stopping };

  ReadingSession() = default;
  // Asks the run to stop and waits for the thread. An observer that needs the destroying thread
  // to deliver something would deadlock: the owner waits for the thread's end before.
  ~ReadingSession();
  ReadingSession(const ReadingSession&) = delete;
  ReadingSession& operator=(const ReadingSession&) = delete;

  // Observers are added only while no reading thread works; each must outlive the session.
  void AddObserver(ReadingObserver* observer);

  // Starts the reading thread on a copy of `questions` with the camera chosen in the list; every
  // located pass also reads the student number from the template's number columns (none: no
  // number). With the template's orientation mark, a sheet held the other way round or without
  // the mark is reported as a pass that located no sheet, its status saying why. Only when no
  // thread works (ThreadEnded()); a finished thread is joined first.
  // With `lens`, the run straightens through the lens it holds and teaches it the square's sides
  // traced on every pass; the owner keeps it alive, and touches it only when no thread works.
  void Start(const quorvel::QuestionList& questions, CameraChoice camera,
             const quorvel::TemplateExtras& extras = {}, quorvel::CameraLens* lens = nullptr);
  // Any thread, any time: a starting or running run ends after its current pass and pause.
  // Returns at once.
  void RequestStop();

  RunState State() const { return m_runState.load(); }
  bool IsRunning() const { return State() == RunState::Running; }
  // A thread was started and not joined yet. The owner's thread only.
  bool HasThread() const { return m_readingThread.joinable(); }
  // The thread last started has done all its work (or none was started); Join returns at once.
  bool ThreadEnded() const { return State() == RunState::Idle; }
  // Waits for the thread's end and joins it. The owner's thread only.
  void Join();

  // The number of cameras present as last counted: by the window when it fills its camera list,
  // and by every run after opening its camera; each pass compares against it.
  int KnownCameras() const { return m_nKnownCameras.load(); }
  void SetKnownCameras(int count) { m_nKnownCameras = count; }

  // An exam in several forms: the run's questions with each form's key, by form (0 "A";
  // FormQuestionLists). A located sheet whose form block shows another form is scored with that
  // form's key; one whose form is not plainly one bubble shows no score. Empty (the start): every
  // sheet is scored with the key of Start's questions. Only while no reading thread works.
  void SetFormLists(std::vector<quorvel::QuestionList> lists) { m_formLists = std::move(lists); }

  // Called on the reading thread as the very last thing it does, when ThreadEnded() is already
  // true: a way to be woken by the end of a run instead of polling for it. Set only while no
  // reading thread works.
  void SetThreadEndNotice(std::function<void()> notice);

  // Divides the pause after each pass; soak runs and tests that play many passes raise it to
  // get through them quickly. Only while no reading thread works.
  void SetPauseDivisor(int divisor);

  // The body of the reading thread: 0 when it refused to start, 1 after a run (also one that ended
  // on a camera fault). Runs on the calling thread; a loop that starts while an earlier run of
  // this session still goes refuses without a message and stops that run.
  int ReadingLoop();
  static unsigned ReadingThreadProc(ReadingSession* session);

 private:
  enum class RunningFlag { Keep, Clear };
  enum class PassEnd { Continue, EndRun };

  int Refuse(const char* message, RunningFlag flag, const std::string& reason = {});
  PassEnd RunPass();
  void ClearRunning();  // Running -> Stopping; other states stay
  void ReportCaption(const char* caption);
  void ReportMessage(const char* text, const std::string& reason = {});
  void ReportPass(const quorvel::SheetValue& value);

  std::atomic<RunState> m_runState{RunState::Idle};
  std::thread m_readingThread;
  std::atomic<int> m_nKnownCameras{0};
  std::vector<ReadingObserver*> m_observers;
  std::function<void()> m_threadEndNotice;
  int m_pauseDivisor = 1;
  const char* m_stopReason = nullptr;  // why the current run ended by itself, if it did

  // Used by the reading thread while a run lasts; set by Start before the thread begins.
  CameraChoice m_cameraChoice;
  bool m_hasQuestions = false;  // the run's template holds a question
  CCameraDS m_camera;
  cv::Mat* m_pFrame = nullptr;  // the frame last grabbed; owned by m_camera
  // The run's reader: the template's questions (every pass resets its copy's reading state),
  // number columns, orientation mark and form block, each form's keyed questions, and the work
  // set; its value is that of the last pass.
  quorvel::SheetReader m_reader;
  std::vector<quorvel::QuestionList> m_formLists;  // each form's keyed questions (SetFormLists)
  quorvel::CameraLens* m_lens = nullptr;  // the camera's lens, learnt over the run; may be none
};
