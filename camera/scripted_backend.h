// A camera layer for tests, scripted before and while the program under test uses it: which
// cameras there are, which frames they deliver, and when a camera vanishes, is held elsewhere,
// fails to open, delivers nothing or hangs. It counts what was done to it so that a test can
// check, for example, that a reading run closed its camera.
//
// Thread-safe: a reading thread may grab while the test thread scripts and inspects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "camera/camera_backend.h"

namespace quorvel {

class ScriptedBackend final : public CameraBackend {
 public:
  struct Camera {
    std::string name;
    int busy = 0;           // what the busy test reports: 0 free, 1 held elsewhere, < 0 failed
    bool failOpen = false;  // Open of this camera fails (with SetOpenFailure's reason)
  };

  // One free camera "Scripted camera 0" that delivers a plain gray frame of the frame size.
  ScriptedBackend();

  // --- script (any thread, any time) ---
  void SetCameras(std::vector<Camera> cameras);
  // While set, the list of cameras cannot be made: DeviceCount 0, DeviceName 0.
  void SetListFails(bool fails);
  // What every listing says kept devices out of it (or, while the list fails, why it failed),
  // as a real layer says of a node it cannot open; empty for nothing.
  void SetListProblem(std::string why);
  // The reason a camera with failOpen gives; none until set.
  void SetOpenFailure(std::string why);
  // Frames handed out in turn, starting again after the last; each is copied. Frames must be
  // 8-bit with 1, 3 or 4 channels (delivered as 3-channel BGR). The first frame's size is the
  // size the opened camera reports; later ones may differ, unlike a real camera's. CCameraDS
  // scales them all to the frame size. An empty list restores the gray frame.
  void SetFrames(const std::vector<cv::Mat>& frames);
  // Grabs are numbered from 1 over the backend's whole life, whichever stream makes them.
  // After grab number `grab` has returned, the list holds `count` cameras (cameras named
  // "Scripted camera N" are added at the end, or the last ones dropped).
  void SetCameraCountAfterGrab(int grab, int count);
  // Grab number `grab` returns no frame.
  void FailGrab(int grab);
  // Every grab from number `grab` on returns no frame (the camera was unplugged).
  void FailGrabsFrom(int grab);
  // Grab number `grab` waits until ReleaseBlockedGrab is called (then it delivers its frame) or
  // `limit` has passed (then it returns no frame), like a camera that stops delivering.
  void BlockGrab(int grab, std::chrono::milliseconds limit);
  void ReleaseBlockedGrab();

  // --- observations ---
  int OpenCount() const;       // successful opens
  int CloseCount() const;      // closes of opened cameras (a stream dropped by its owner)
  bool IsOpen() const;         // some camera is open now
  int GrabCount() const;       // grabs made so far, finished or waiting
  bool IsGrabBlocked() const;  // a grab waits in BlockGrab now
  // Waits until GrabCount() >= count; false when `limit` passed first.
  bool WaitForGrabCount(int count, std::chrono::milliseconds limit) const;

  // --- CameraBackend ---
  bool ListDevices(std::vector<std::string>& names, std::string* why) override;
  int TestBusy(int index) override;
  std::unique_ptr<CameraStream> OpenDevice(int index, std::string* error) override;

 private:
  struct State;
  class Stream;
  std::shared_ptr<State> state_;  // shared with the streams, which may outlive this object
};

}  // namespace quorvel
