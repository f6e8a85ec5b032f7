// The camera picture before reading starts: a thread of its own that opens the chosen camera,
// hands out its frames in gray for the preview view and grades nothing. It closes the camera
// when stopped, so that a reading run can open it itself.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <opencv2/core.hpp>

class CameraPreview {
 public:
  // Called on the preview thread with each gray frame (a picture of its own, never written
  // again).
  using FrameSink = std::function<void(cv::Mat gray)>;

  CameraPreview() = default;
  ~CameraPreview();  // stops
  CameraPreview(const CameraPreview&) = delete;
  CameraPreview& operator=(const CameraPreview&) = delete;

  // Shows camera `index` (after stopping a preview still going). A camera that is busy, cannot
  // be opened or stops sending ends the preview without a word: reading says why when it starts.
  void Start(int index, FrameSink sink);
  // Ends the preview and waits until its camera is closed. Any thread but the preview's.
  void Stop();
  bool Running() const { return m_thread.joinable(); }

 private:
  void Run(int index);

  std::thread m_thread;
  FrameSink m_sink;
  std::mutex m_lock;  // protects m_stop
  std::condition_variable m_wake;
  bool m_stop = false;
};
