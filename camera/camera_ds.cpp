#include "camera/camera_ds.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "camera/device_name.h"
#include "camera/frame_fit.h"
#include "camera/v4l2_backend.h"

namespace {

struct BackendSlot {
  std::mutex mutex;  // protects backend
  std::shared_ptr<CameraBackend> backend;
};

BackendSlot& Slot() {
  static BackendSlot slot;
  return slot;
}

}  // namespace

CCameraDS::CCameraDS() = default;

CCameraDS::~CCameraDS() {
  Close();
}

void CCameraDS::SetBackend(std::shared_ptr<CameraBackend> backend) {
  BackendSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.backend = std::move(backend);  // empty: made anew as V4L2 on next use
}

std::shared_ptr<CameraBackend> CCameraDS::Backend() {
  BackendSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.backend) slot.backend = quorvel::MakeV4l2Backend();
  return slot.backend;
}

int CCameraDS::DeviceCount() {
  std::vector<std::string> names;
  if (!Backend()->ListDevices(names, nullptr)) return 0;
  return static_cast<int>(names.size());
}

int CCameraDS::DeviceName(int index, char* buffer32) {
  std::vector<std::string> names;
  if (buffer32 == nullptr || !Backend()->ListDevices(names, nullptr)) return 0;
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return 1;
  const std::string name = quorvel::CutDeviceName(names[static_cast<size_t>(index)]);
  std::memcpy(buffer32, name.c_str(), name.size() + 1);
  return 1;
}

std::string CCameraDS::DeviceListProblem() {
  std::vector<std::string> names;
  std::string why;
  Backend()->ListDevices(names, &why);
  return why;
}

std::string CCameraDS::DeviceBusPath(int index) {
  return Backend()->DeviceBusPath(index);
}

int CCameraDS::IsDeviceBusy(const char* name) {
  if (name == nullptr) return 0;
  const std::shared_ptr<CameraBackend> backend = Backend();
  std::vector<std::string> names;
  if (!backend->ListDevices(names, nullptr)) return 0;
  int result = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // Callers pass the name DeviceName gave them, which may be cut; a full name matches as well.
    if (quorvel::CutDeviceName(names[i]) != name && names[i] != name) continue;
    const int busy = backend->TestBusy(static_cast<int>(i));
    if (busy < 0) return busy;
    if (busy > 0) result = 1;
  }
  return result;
}

bool CCameraDS::Open(int index) {
  Close();
  std::shared_ptr<CameraBackend> backend = Backend();
  std::string why;
  std::unique_ptr<CameraStream> stream = backend->OpenDevice(index, &why);
  if (!stream) {
    m_sOpenError = why;
    return false;
  }
  if (stream->Width() <= 0 || stream->Height() <= 0) {
    m_sOpenError = "the camera reports no frame size";
    return false;
  }
  m_sOpenError.clear();
  m_nDeviceWidth = stream->Width();
  m_nDeviceHeight = stream->Height();
  m_pBackend = std::move(backend);
  m_pStream = std::move(stream);
  m_bOpen = true;
  return true;
}

cv::Mat* CCameraDS::GrabFrame() {
  if (!m_bOpen) return nullptr;
  // A device of the frame size writes straight into the frame handed out; any other picture is
  // scaled into it from a Mat of its own size. Both Mats keep their buffers from grab to grab.
  const bool frameSized = cv::Size(m_nDeviceWidth, m_nDeviceHeight) == quorvel::kGrabbedFrameSize;
  cv::Mat& grabbed = frameSized ? m_image : m_deviceFrame;
  if (!m_pStream->Grab(grabbed)) return nullptr;
  if (grabbed.empty() || grabbed.type() != CV_8UC3) return nullptr;
  if (grabbed.size() != quorvel::kGrabbedFrameSize) {
    if (&grabbed == &m_image) std::swap(m_image, m_deviceFrame);  // a picture of another size
    quorvel::FitToFrameSize(m_deviceFrame, m_image);
  }
  return &m_image;
}

void CCameraDS::Close() {
  m_pStream.reset();
  m_pBackend.reset();
  m_image.release();
  m_deviceFrame.release();
  m_bOpen = false;
  m_nDeviceWidth = 0;
  m_nDeviceHeight = 0;
}
