#include "app/reading_session.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>

#include "camera/device_name.h"
#include "engine/engine.h"
#include "recording/form_scoring.h"

namespace {

constexpr const char* kMessageNoCamera =
    QUORVEL_TRANSLATE_NOOP("ReadingSession", "未检测到摄像头!");
constexpr const char* kMessageCameraBusy =
    QUORVEL_TRANSLATE_NOOP("ReadingSession", "当前摄像头已经打开!");
constexpr const char* kMessageOpenFailed =
    QUORVEL_TRANSLATE_NOOP("ReadingSession", "打开摄像头失败!");
constexpr const char* kMessageCamerasChanged =
    QUORVEL_TRANSLATE_NOOP("ReadingSession", "摄像头连接存在异常!");

}  // namespace

ReadingSession::~ReadingSession() {
  RequestStop();
  if (m_readingThread.joinable()) m_readingThread.join();
}

void ReadingSession::AddObserver(ReadingObserver* observer) {
  assert(!HasThread() || ThreadEnded());
  m_observers.push_back(observer);
}

void ReadingSession::SetThreadEndNotice(std::function<void()> notice) {
  assert(!HasThread() || ThreadEnded());
  m_threadEndNotice = std::move(notice);
}

void ReadingSession::SetPauseDivisor(int divisor) {
  assert(!HasThread() || ThreadEnded());
  m_pauseDivisor = std::max(1, divisor);
}

void ReadingSession::Start(const quorvel::QuestionList& questions, CameraChoice camera,
                           const quorvel::TemplateExtras& extras, quorvel::CameraLens* lens) {
  Join();
  m_lens = lens;
  m_questions = questions;
  m_extras = extras;
  m_numberThreshold = quorvel::NumberFillThreshold(questions, extras.numberColumns);
  m_number = quorvel::NumberReading{};
  m_formThreshold = extras.formBlock ? quorvel::FormFillThreshold(questions, *extras.formBlock) : 0;
  m_form = quorvel::FormReading{};
  m_cameraChoice = camera;
  m_runState = RunState::Starting;
  m_readingThread = std::thread([this, notice = m_threadEndNotice] {
    ReadingThreadProc(this);
    // The last touch of the session by this thread: the owner may join from here on.
    m_runState = RunState::Idle;
    if (notice) notice();
  });
}

void ReadingSession::RequestStop() {
  RunState state = m_runState.load();
  while ((state == RunState::Starting || state == RunState::Running) &&
         !m_runState.compare_exchange_weak(state, RunState::Stopping)) {
  }
}

void ReadingSession::ClearRunning() {
  RunState running = RunState::Running;
  m_runState.compare_exchange_strong(running, RunState::Stopping);
}

void ReadingSession::Join() {
  if (m_readingThread.joinable()) m_readingThread.join();
}

unsigned ReadingSession::ReadingThreadProc(ReadingSession* session) {
  return static_cast<unsigned>(session->ReadingLoop());
}

int ReadingSession::ReadingLoop() {
  if (m_questions.empty()) return Refuse(kMessageNoTemplate, RunningFlag::Keep);
  // An earlier run that has not finished: clearing its flag also stops it.
  RunState running = RunState::Running;
  if (m_runState.compare_exchange_strong(running, RunState::Stopping)) {
    return Refuse(nullptr, RunningFlag::Clear);
  }
  // A camera the user may not open is left out of the list: the camera layer says which and why.
  if (m_cameraChoice.entries == 0) {
    return Refuse(kMessageNoCamera, RunningFlag::Clear, CCameraDS::DeviceListProblem());
  }

  // Only a run that is still starting begins: a stop asked for since Start stays in force, and
  // the run then ends before its first pass.
  RunState starting = RunState::Starting;
  m_runState.compare_exchange_strong(starting, RunState::Running);
  const int index = m_cameraChoice.selected;
  char name[quorvel::kDeviceNameMaxBytes + 1];
  std::memset(name, 0, sizeof name);
  CCameraDS::DeviceName(index, name);
  // Every nonzero result counts as busy; a test that could not be made says why.
  const int busy = CCameraDS::IsDeviceBusy(name);
  if (busy != 0) {
    return Refuse(kMessageCameraBusy, RunningFlag::Clear, busy < 0 ? std::strerror(-busy) : "");
  }
  if (!m_camera.Open(index)) {
    return Refuse(kMessageOpenFailed, RunningFlag::Clear, m_camera.OpenError());
  }
  m_stopReason = nullptr;

  // The first frame sizes the run and is not graded.
  m_pFrame = m_camera.GrabFrame();
  if (m_pFrame && !m_pFrame->empty()) {
    m_work.Create(m_pFrame->cols, m_pFrame->rows);
    m_work.lens = m_lens ? m_lens->Lens() : quorvel::LensModel{};
  } else {
    m_stopReason = kStoppedNoPicture;
    ClearRunning();  // the run ends without sizing anything
  }
  m_nKnownCameras = CCameraDS::DeviceCount();

  while (IsRunning() && RunPass() == PassEnd::Continue) {
  }

  m_work.Release();
  m_camera.Close();
  m_pFrame = nullptr;
  // A run that ends by itself says why: else a camera that stops sending looks like a click.
  if (m_stopReason) {
    for (ReadingObserver* o : m_observers) o->OnRunStopped(m_stopReason, name);
  }
  ReportCaption(kCaptionStart);
  ClearRunning();
  return 1;
}

ReadingSession::PassEnd ReadingSession::RunPass() {
  m_pFrame = m_camera.GrabFrame();
  if (!m_pFrame || m_pFrame->empty()) {
    m_stopReason = kStoppedNoPicture;
    return PassEnd::EndRun;
  }
  if (CCameraDS::DeviceCount() != m_nKnownCameras) {
    ReportMessage(kMessageCamerasChanged);
    return PassEnd::EndRun;
  }
  // A camera that changes its frame size mid-run cannot be graded with this run's images.
  if (!m_work.Matches(*m_pFrame)) {
    m_stopReason = kStoppedOtherSize;
    return PassEnd::EndRun;
  }
  quorvel::FrameOutcome outcome =
      quorvel::ProcessFrame(*m_pFrame, m_work, m_questions, &m_graded,
                            m_extras.orientationMark ? &*m_extras.orientationMark : nullptr);
  if (outcome.located) {
    quorvel::ReadStudentNumber(m_work.sheetMarkImage, m_extras.numberColumns, m_numberThreshold,
                               quorvel::kDefaultConfidenceBand, m_number);
    if (m_extras.formBlock) {
      quorvel::ReadSheetForm(m_work.sheetMarkImage, *m_extras.formBlock, m_formThreshold,
                             quorvel::kDefaultConfidenceBand, m_form);
      // The score is that of the form read, and none when the form cannot be told.
      float total = 0.0f;
      switch (quorvel::recording::ScoreWithFormKey(&m_form, m_formLists, m_work.sheetMarkImage,
                                                   m_work.sheetSeenImage, m_work.sheetGrayImage,
                                                   m_graded, total)) {
        case quorvel::recording::FormScore::kRegraded:
          outcome.score = total;
          outcome.scoreText = quorvel::FormatScore(total);
          break;
        case quorvel::recording::FormScore::kNeedsLook:
          outcome.scoreText.clear();
          break;
        case quorvel::recording::FormScore::kAsGraded:
          break;
      }
    }
  }
  // The sides traced in the uncorrected frame teach the lens; the next passes straighten
  // through what it learnt.
  if (m_lens && !m_work.sides[0].empty() && m_lens->AddPass(m_work.sides)) {
    m_work.lens = m_lens->Lens();
  }
  ReportPass(outcome);
  std::this_thread::sleep_for(std::chrono::milliseconds(outcome.pauseMs / m_pauseDivisor));
  return PassEnd::Continue;
}

void ReadingSession::ReportPass(const quorvel::FrameOutcome& outcome) {
  if (outcome.located) {
    for (ReadingObserver* o : m_observers) o->OnScoreText(outcome.scoreText);
  }
  // Copies made once per pass and shared by the observers: nothing writes them afterwards, so
  // no pixel buffer is shared with the next pass.
  const cv::Mat preview = m_work.grayFrame.clone();
  for (ReadingObserver* o : m_observers) o->OnPreviewPicture(preview);
  if (outcome.located) {
    const cv::Mat result = m_work.sheetGrayImage.clone();
    for (ReadingObserver* o : m_observers) o->OnResultPicture(result);
    const cv::Mat seen = m_work.sheetSeenImage.clone();
    for (ReadingObserver* o : m_observers) o->OnSeenPicture(seen);
  }
  const quorvel::QuestionList* graded = outcome.located ? &m_graded : nullptr;
  const quorvel::NumberReading* number = outcome.located ? &m_number : nullptr;
  const quorvel::FormReading* form = outcome.located && m_extras.formBlock ? &m_form : nullptr;
  for (ReadingObserver* o : m_observers) o->OnSheetForm(form);
  for (ReadingObserver* o : m_observers) o->OnPass(outcome, graded, number);
}

int ReadingSession::Refuse(const char* message, RunningFlag flag, const std::string& reason) {
  if (message) ReportMessage(message, reason);
  ReportCaption(kCaptionStart);
  if (flag == RunningFlag::Clear) ClearRunning();
  return 0;
}

void ReadingSession::ReportCaption(const char* caption) {
  for (ReadingObserver* o : m_observers) o->OnReadCaption(caption);
}

void ReadingSession::ReportMessage(const char* text, const std::string& reason) {
  for (ReadingObserver* o : m_observers) o->OnMessage(text, reason);
}
