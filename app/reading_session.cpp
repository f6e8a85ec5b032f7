#include "app/reading_session.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>

#include "camera/device_name.h"
#include "engine/engine.h"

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
  m_hasQuestions = !questions.empty();
  m_reader.SetTemplate({questions, extras, m_formLists, {}});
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
  if (!m_hasQuestions) return Refuse(kMessageNoTemplate, RunningFlag::Keep);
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
    m_reader.Work().Create(m_pFrame->cols, m_pFrame->rows);
    m_reader.Work().lens = m_lens ? m_lens->Lens() : quorvel::LensModel{};
  } else {
    m_stopReason = kStoppedNoPicture;
    ClearRunning();  // the run ends without sizing anything
  }
  m_nKnownCameras = CCameraDS::DeviceCount();

  while (IsRunning() && RunPass() == PassEnd::Continue) {
  }

  m_reader.Release();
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
  if (!m_reader.Work().Matches(*m_pFrame)) {
    m_stopReason = kStoppedOtherSize;
    return PassEnd::EndRun;
  }
  // The pass reads the number and the form of a located sheet, and scores it with the key of
  // its form: no score when the form cannot be told. The follower weighs the reading only
  // while recording (ReadingOfPass, as the reader would), so the pass asks for no confidence.
  const quorvel::SheetValue& value =
      m_reader.Read(*m_pFrame, {quorvel::ReadRoute::kCameraPass, false, false, false});
  quorvel::FrameWorkSet& work = m_reader.Work();
  // The sides traced in the uncorrected frame teach the lens; the next passes straighten
  // through what it learnt.
  if (m_lens && !work.sides[0].empty() && m_lens->AddPass(work.sides)) {
    work.lens = m_lens->Lens();
  }
  ReportPass(value);
  std::this_thread::sleep_for(std::chrono::milliseconds(value.outcome.pauseMs / m_pauseDivisor));
  return PassEnd::Continue;
}

void ReadingSession::ReportPass(const quorvel::SheetValue& value) {
  const quorvel::FrameOutcome& outcome = value.outcome;
  const quorvel::FrameWorkSet& work = m_reader.Work();
  if (outcome.located) {
    for (ReadingObserver* o : m_observers) o->OnScoreText(outcome.scoreText);
  }
  // Copies made once per pass and shared by the observers: nothing writes them afterwards, so
  // no pixel buffer is shared with the next pass.
  const cv::Mat preview = work.grayFrame.clone();
  for (ReadingObserver* o : m_observers) o->OnPreviewPicture(preview);
  if (outcome.located) {
    const cv::Mat result = work.sheetGrayImage.clone();
    for (ReadingObserver* o : m_observers) o->OnResultPicture(result);
    const cv::Mat seen = work.sheetSeenImage.clone();
    for (ReadingObserver* o : m_observers) o->OnSeenPicture(seen);
  }
  const quorvel::QuestionList* graded = outcome.located ? &value.graded : nullptr;
  const quorvel::NumberReading* number = outcome.located ? &value.number : nullptr;
  const quorvel::FormReading* form = outcome.located && value.formBlock ? &value.form : nullptr;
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
