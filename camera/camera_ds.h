// CCameraDS: the camera source of the program. Lists the cameras, tests whether one is held by
// another program, opens one by its position and hands out its frames as upright 24-bit
// blue-green-red images of the frame size (template/frame_size.h), whatever size the device
// settled on: templates give bubble positions in that size. Which device layer it talks to (V4L2,
// replay, scripted fake) is chosen once for the whole program with SetBackend.
#pragma once

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "camera/camera_backend.h"
#include "template/frame_size.h"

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

  // What kept cameras of the machine out of the list, or the list from being made, one line
  // each ("cannot open /dev/video0: Permission denied" for a user without the right to use it);
  // empty when nothing did. Lists the cameras anew.
  static std::string DeviceListProblem();

  // 0 when the camera of this name (as DeviceName gives it) starts, or no camera has this name;
  // 1 when another program holds it; a negative errno when the test could not be made. Every
  // camera with the name is tested; one that is held is enough for 1.
  static int IsDeviceBusy(const char* name);

  // Where camera `index` is plugged in (V4L2's bus_info, full length); empty when there is no
  // such camera or the device layer does not tell. With the name it identifies the camera across
  // runs.
  static std::string DeviceBusPath(int index);

  // Opens the camera at position `index`. An open source is closed first. false leaves it closed,
  // with the reason in OpenError.
  bool Open(int index);
  // Why the last Open failed, in the device layer's words with the system's reason ("cannot open
  // /dev/video0: Permission denied"); empty after one that succeeded, or when the layer gave none.
  const std::string& OpenError() const { return m_sOpenError; }

  // Takes one new frame. nullptr: no frame (not open, timeout, device gone). Otherwise the same
  // Mat object on every grab (CV_8UC3, BGR, upright, kFrameWidth x kFrameHeight, the device's
  // picture stretched whole when it has another size), owned by this object and valid until the
  // next grab or Close. Its pixels are allocated by the first grab and reused after it.
  cv::Mat* GrabFrame();

  // Stops the device and releases everything; safe at any time, also twice.
  void Close();

  bool IsOpen() const { return m_bOpen; }
  // Size of the frames GrabFrame hands out: kFrameWidth x kFrameHeight while open, 0 closed.
  int FrameWidth() const { return m_bOpen ? quorvel::kFrameWidth : 0; }
  int FrameHeight() const { return m_bOpen ? quorvel::kFrameHeight : 0; }
  // Size the device settled on; 0 while closed.
  int DeviceWidth() const { return m_nDeviceWidth; }
  int DeviceHeight() const { return m_nDeviceHeight; }

  // The device layer every CCameraDS uses; set once at program start or by a test. nullptr
  // restores the default V4L2 backend. A source that is open keeps the layer it was opened with.
  static void SetBackend(std::shared_ptr<CameraBackend> backend);
  static std::shared_ptr<CameraBackend> Backend();

 private:
  bool m_bOpen = false;
  int m_nDeviceWidth = 0;  // size of the frames the open stream delivers
  int m_nDeviceHeight = 0;
  cv::Mat m_image;        // the frame GrabFrame hands out, at the frame size
  cv::Mat m_deviceFrame;  // the device's frame, when it has another size than m_image
  std::shared_ptr<CameraBackend> m_pBackend;  // the layer the open stream came from
  std::unique_ptr<CameraStream> m_pStream;
  std::string m_sOpenError;  // why the last Open failed
};
