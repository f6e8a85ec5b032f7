// The device layer behind CCameraDS: one interface for the V4L2 cameras, the replay of pictures
// or a video, and the scripted fake of the tests. The rest of the program sees only CCameraDS.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

// One opened camera. Destroying it stops the device and releases everything it holds.
// Used by one thread at a time.
class CameraStream {
 public:
  virtual ~CameraStream() = default;

  // Size of the frames that Grab writes.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Writes the newest frame into `frame` as CV_8UC3, blue-green-red, upright, Width x Height,
  // reusing the Mat's buffer when it already has that size. Waits a bounded time for it.
  // false: no frame (timeout, device gone, undecodable input); `frame` may then be anything.
  virtual bool Grab(cv::Mat& frame) = 0;
};

// A set of cameras. Every operation may be called from any thread at the same time as the others
// and as the streams it opened.
class CameraBackend {
 public:
  virtual ~CameraBackend() = default;

  // The cameras' names in position order (full length, any bytes); false when the list cannot be
  // made, `names` then being left empty. `why` (when given) says what kept devices out of the
  // list or the list from being made, one line each ("cannot open /dev/video0: Permission
  // denied"), and is empty when nothing did.
  virtual bool ListDevices(std::vector<std::string>& names, std::string* why) = 0;

  // Tries to start the camera at `index`: 0 it starts (or there is no such camera), 1 another
  // program holds it, < 0 the test itself could not be made (a negative errno).
  virtual int TestBusy(int index) = 0;

  // Opens the camera at `index`; nullptr when there is none or it cannot be opened, with a short
  // reason in `error` when one is given.
  virtual std::unique_ptr<CameraStream> OpenDevice(int index, std::string* error) = 0;

  // Where the camera at `index` is plugged in (V4L2's bus_info), which tells apart two cameras of
  // one name; empty when there is no such camera or the layer does not know.
  virtual std::string DeviceBusPath(int /*index*/) { return {}; }
};
