#include "camera/scripted_backend.h"

#include <set>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "template/frame_size.h"

namespace quorvel {
namespace {

std::string ScriptedName(size_t index) {
  return "Scripted camera " + std::to_string(index);
}

cv::Mat ToBgr(const cv::Mat& frame) {
  cv::Mat eight = frame;
  if (frame.depth() != CV_8U) frame.convertTo(eight, CV_8U);
  cv::Mat bgr;
  switch (eight.channels()) {
    case 1:
      cv::cvtColor(eight, bgr, cv::COLOR_GRAY2BGR);
      break;
    case 4:
      cv::cvtColor(eight, bgr, cv::COLOR_BGRA2BGR);
      break;
    default:
      bgr = eight.clone();
      break;
  }
  return bgr;
}

std::vector<cv::Mat> DefaultFrames() {
  return {cv::Mat(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar::all(128))};
}

}  // namespace

struct ScriptedBackend::State {
  mutable std::mutex mutex;                 // protects every member below
  mutable std::condition_variable changed;  // a grab began, blocked, or a block was released
  std::vector<Camera> cameras{Camera{ScriptedName(0)}};
  bool listFails = false;
  std::string listProblem;
  std::string openFailure;
  std::vector<cv::Mat> frames = DefaultFrames();  // 3-channel BGR, never written once stored
  int countChangeAt = 0;  // grab number after which the camera count changes; 0 none
  int countAfter = 0;
  std::set<int> failedGrabs;
  int failFrom = 0;  // 0 none
  int blockAt = 0;   // 0 none
  std::chrono::milliseconds blockLimit{0};
  bool blockReleased = false;
  bool blocked = false;
  int opens = 0;
  int closes = 0;
  int openStreams = 0;
  int grabs = 0;
};

class ScriptedBackend::Stream final : public CameraStream {
 public:
  Stream(std::shared_ptr<State> state, int width, int height)
      : state_(std::move(state)), width_(width), height_(height) {}

  ~Stream() override {
    std::lock_guard lock(state_->mutex);
    ++state_->closes;
    --state_->openStreams;
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  bool Grab(cv::Mat& frame) override {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    const int number = ++s.grabs;
    s.changed.notify_all();
    bool delivered = true;
    if (number == s.blockAt) {
      s.blocked = true;
      delivered = s.changed.wait_for(lock, s.blockLimit, [&] { return s.blockReleased; });
      s.blocked = false;
    }
    if (s.failedGrabs.count(number) != 0 || (s.failFrom > 0 && number >= s.failFrom)) {
      delivered = false;
    }
    // Copied under the lock: a header copy would share the pixels through OpenCV's reference
    // count, whose atomics ThreadSanitizer cannot see, while SetFrames replaces them.
    if (delivered) s.frames[static_cast<size_t>(number - 1) % s.frames.size()].copyTo(frame);
    if (number == s.countChangeAt) {
      const size_t count = static_cast<size_t>(s.countAfter);
      for (size_t i = s.cameras.size(); i < count; ++i) s.cameras.push_back({ScriptedName(i)});
      s.cameras.resize(count);
    }
    return delivered;
  }

 private:
  std::shared_ptr<State> state_;
  int width_;
  int height_;
};

ScriptedBackend::ScriptedBackend() : state_(std::make_shared<State>()) {}

void ScriptedBackend::SetCameras(std::vector<Camera> cameras) {
  std::lock_guard lock(state_->mutex);
  state_->cameras = std::move(cameras);
}

void ScriptedBackend::SetListFails(bool fails) {
  std::lock_guard lock(state_->mutex);
  state_->listFails = fails;
}

void ScriptedBackend::SetListProblem(std::string why) {
  std::lock_guard lock(state_->mutex);
  state_->listProblem = std::move(why);
}

void ScriptedBackend::SetOpenFailure(std::string why) {
  std::lock_guard lock(state_->mutex);
  state_->openFailure = std::move(why);
}

void ScriptedBackend::SetFrames(const std::vector<cv::Mat>& frames) {
  std::vector<cv::Mat> converted;
  for (const cv::Mat& frame : frames) {
    if (!frame.empty()) converted.push_back(ToBgr(frame));
  }
  if (converted.empty()) converted = DefaultFrames();
  std::lock_guard lock(state_->mutex);
  state_->frames = std::move(converted);
}

void ScriptedBackend::SetCameraCountAfterGrab(int grab, int count) {
  std::lock_guard lock(state_->mutex);
  state_->countChangeAt = grab;
  state_->countAfter = count < 0 ? 0 : count;
}

void ScriptedBackend::FailGrab(int grab) {
  std::lock_guard lock(state_->mutex);
  state_->failedGrabs.insert(grab);
}

void ScriptedBackend::FailGrabsFrom(int grab) {
  std::lock_guard lock(state_->mutex);
  state_->failFrom = grab;
}

void ScriptedBackend::BlockGrab(int grab, std::chrono::milliseconds limit) {
  std::lock_guard lock(state_->mutex);
  state_->blockAt = grab;
  state_->blockLimit = limit;
  state_->blockReleased = false;
}

void ScriptedBackend::ReleaseBlockedGrab() {
  std::lock_guard lock(state_->mutex);
  state_->blockReleased = true;
  state_->changed.notify_all();
}

int ScriptedBackend::OpenCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->opens;
}

int ScriptedBackend::CloseCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->closes;
}

bool ScriptedBackend::IsOpen() const {
  std::lock_guard lock(state_->mutex);
  return state_->openStreams > 0;
}

int ScriptedBackend::GrabCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->grabs;
}

bool ScriptedBackend::IsGrabBlocked() const {
  std::lock_guard lock(state_->mutex);
  return state_->blocked;
}

bool ScriptedBackend::WaitForGrabCount(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->grabs >= count; });
}

bool ScriptedBackend::ListDevices(std::vector<std::string>& names, std::string* why) {
  names.clear();
  std::lock_guard lock(state_->mutex);
  if (why != nullptr) *why = state_->listProblem;
  if (state_->listFails) return false;
  for (const Camera& camera : state_->cameras) names.push_back(camera.name);
  return true;
}

int ScriptedBackend::TestBusy(int index) {
  std::lock_guard lock(state_->mutex);
  if (index < 0 || static_cast<size_t>(index) >= state_->cameras.size()) return 0;
  return state_->cameras[static_cast<size_t>(index)].busy;
}

std::unique_ptr<CameraStream> ScriptedBackend::OpenDevice(int index, std::string* error) {
  std::lock_guard lock(state_->mutex);
  const auto fail = [&](const std::string& why) -> std::unique_ptr<CameraStream> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  if (state_->listFails || index < 0 || static_cast<size_t>(index) >= state_->cameras.size()) {
    return fail("no camera at position " + std::to_string(index));
  }
  if (state_->cameras[static_cast<size_t>(index)].failOpen) return fail(state_->openFailure);
  ++state_->opens;
  ++state_->openStreams;
  const cv::Mat& first = state_->frames.front();
  return std::make_unique<Stream>(state_, first.cols, first.rows);
}

}  // namespace quorvel
