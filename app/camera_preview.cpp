#include "app/camera_preview.h"

#include <chrono>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "camera/camera_ds.h"
#include "camera/device_name.h"

namespace {

constexpr auto kFramePause = std::chrono::milliseconds(100);  // as a graded pass pauses

}  // namespace

CameraPreview::~CameraPreview() {
  Stop();
}

void CameraPreview::Start(int index, FrameSink sink) {
  Stop();
  m_sink = std::move(sink);
  {
    std::lock_guard lock(m_lock);
    m_stop = false;
  }
  m_thread = std::thread([this, index] { Run(index); });
}

void CameraPreview::Stop() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void CameraPreview::Run(int index) {
  char name[quorvel::kDeviceNameMaxBytes + 1];
  std::memset(name, 0, sizeof name);
  CCameraDS::DeviceName(index, name);
  if (CCameraDS::IsDeviceBusy(name) != 0) return;
  CCameraDS camera;
  if (!camera.Open(index)) return;
  for (;;) {
    {
      std::lock_guard lock(m_lock);
      if (m_stop) break;
    }
    const cv::Mat* frame = camera.GrabFrame();
    if (!frame || frame->empty()) break;
    cv::Mat gray;
    cv::cvtColor(*frame, gray, cv::COLOR_BGR2GRAY);
    m_sink(std::move(gray));
    std::unique_lock lock(m_lock);
    if (m_wake.wait_for(lock, kFramePause, [this] { return m_stop; })) break;
  }
  camera.Close();
}
