// CCameraDS: the camera source of the program. Lists the cameras, tests whether one is held by
// another program, opens one by its position and hands out its frames as upright 24-bit
// blue-green-red images. Which device layer it talks to (V4L2, replay, scripted fake) is chosen
// once for the whole program with SetBackend.
#pragma once

#include <memory>

#include <opencv2/core.hpp>

#include "camera/camera_backend.h"

class CCameraDS {
 public:
  CCameraDS();
  virtual ~CCameraDS();  // Close()

  CCameraDS(const CCameraDS&) = delete;
  CCameraDS& operator=(const CCameraDS&) = delete;

  // Number of cameras; 0 when there is none or they cannot be listed.
  static int DeviceCount();

  // Writes the name of camera `index` into `buffer32` (32 bytes): at most 31 bytes, cut before a
  // character that would not fit whole, then a zero byte. Returns 1 when the list was made (also
  // when `index` is past its end, the buffer then being left unchanged), 0 when it cannot be made.
  static int DeviceName(int index, char* buffer32);

  // 0 when the camera of this name (as DeviceName gives it) starts, or no camera has this name;
  // 1 when another program holds it; < 0 when the test could not be made. Every camera with the
  // name is tested; one that is held is enough for 1.
  static int IsDeviceBusy(const char* name);

  // Opens the camera at position `index`. An open source is closed first. false leaves it closed.
  bool Open(int index);

  // Takes one new frame. nullptr: no frame (not open, timeout, device gone). Otherwise the same
  // Mat object on every grab (CV_8UC3, BGR, upright), owned by this object and valid until the
  // next grab or Close.
  cv::Mat* GrabFrame();

  // Stops the device and releases everything; safe at any time, also twice.
  void Close();

  bool IsOpen() const { return m_bOpen; }
  int FrameWidth() const { return m_nFrameWidth; }    // 0 while closed
  int FrameHeight() const { return m_nFrameHeight; }  // 0 while closed

  // The device layer every CCameraDS uses; set once at program start or by a test. nullptr
  // restores the default V4L2 backend. A source that is open keeps the layer it was opened with.
  static void SetBackend(std::shared_ptr<CameraBackend> backend);
  static std::shared_ptr<CameraBackend> Backend();

 private:
  bool m_bOpen = false;
  int m_nFrameWidth = 0;
  int m_nFrameHeight = 0;
  cv::Mat m_image;                            // the frame GrabFrame hands out
  std::shared_ptr<CameraBackend> m_pBackend;  // the layer the open stream came from
  std::unique_ptr<CameraStream> m_pStream;
};
