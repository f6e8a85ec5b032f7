#include "app/reading_loop.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/varko_dlg.h"
#include "engine/engine.h"

namespace {

int Refuse(CVarkoDlg* dlg, const char* message, bool clearRunning) {
  if (message) dlg->ShowMessageFromAnyThread(QString::fromUtf8(message));
  dlg->SetReadCaptionFromAnyThread(QString::fromUtf8(kCaptionStart));
  if (clearRunning) dlg->m_bRunning = false;
  return 0;
}

}  // namespace

int ReadingLoop(CVarkoDlg* dlg) {
  if (dlg->m_questions.empty()) {
    return Refuse(dlg, "请先设置\"模板\"与\"答案\"后，在进行此操作！", false);
  }
  // An earlier run that has not finished: clearing the flag also stops it.
  if (dlg->m_bRunning.exchange(false)) return Refuse(dlg, nullptr, true);
  if (dlg->m_cameraCount == 0) return Refuse(dlg, "未检测到摄像头!", true);

  dlg->m_bRunning = true;
  // A stop asked for since the start click must not be undone by the line above.
  if (dlg->m_stopRequested) dlg->m_bRunning = false;
  const int index = dlg->m_cameraSelection;
  char name[32];
  std::memset(name, 0, sizeof name);
  CCameraDS::DeviceName(index, name);
  if (CCameraDS::IsDeviceBusy(name) != 0) return Refuse(dlg, "当前摄像头已经打开!", true);
  if (!dlg->m_camera.Open(index)) return Refuse(dlg, "打开摄像头失败!", true);

  quorvel::FrameWorkSet work;
  dlg->m_pFrame = dlg->m_camera.GrabFrame();
  if (dlg->m_pFrame && !dlg->m_pFrame->empty()) {
    work.Create(dlg->m_pFrame->cols, dlg->m_pFrame->rows);
  } else {
    // No first frame: the run ends at its first grab below without sizing anything.
    dlg->m_bRunning = false;
  }
  dlg->m_nKnownCameras = CCameraDS::DeviceCount();

  while (dlg->m_bRunning) {
    dlg->m_pFrame = dlg->m_camera.GrabFrame();
    if (!dlg->m_pFrame || dlg->m_pFrame->empty()) break;
    if (CCameraDS::DeviceCount() != dlg->m_nKnownCameras) {
      dlg->ShowMessageFromAnyThread(QStringLiteral("摄像头连接存在异常!"));
      break;
    }
    // A camera that changes its frame size mid-run cannot be graded with this run's images.
    if (!work.Matches(*dlg->m_pFrame)) break;
    const quorvel::FrameOutcome outcome =
        quorvel::ProcessFrame(*dlg->m_pFrame, work, dlg->m_questions);
    if (outcome.located)
      dlg->m_scoreDisplay->SetDisplayText(QString::fromStdString(outcome.scoreText));
    ShowInView(dlg->m_previewView, work.grayFrame);
    if (outcome.located) ShowInView(dlg->m_resultView, work.sheetGrayImage);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(outcome.pauseMs / std::max(1, dlg->m_pauseDivisor)));
  }

  work.Release();
  dlg->m_camera.Close();
  dlg->m_pFrame = nullptr;
  dlg->SetReadCaptionFromAnyThread(QString::fromUtf8(kCaptionStart));
  dlg->m_bRunning = false;
  return 1;
}

unsigned ReadingThreadProc(CVarkoDlg* dlg) {
  return static_cast<unsigned>(ReadingLoop(dlg));
}
