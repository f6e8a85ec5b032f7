// The default camera layer: the V4L2 capture devices of the machine, through libv4l2 so that
// YUYV and MJPEG cameras deliver blue-green-red frames.
#pragma once

#include <chrono>
#include <memory>

#include "camera/camera_backend.h"
#include "camera/v4l2_system.h"
#include "template/frame_size.h"

namespace quorvel {

struct V4l2Options {
  // Requested frame size in pixels. The driver may settle on another; the stream then delivers
  // that size, and CCameraDS scales its frames to the frame size all the same.
  int width = kFrameWidth;
  int height = kFrameHeight;
  unsigned bufferCount = 4;                     // streaming buffers asked for
  std::chrono::milliseconds grabTimeout{2000};  // longest wait for a frame in one grab
};

// Cameras are the /dev/videoN nodes in numeric order (video2 before video10) whose device
// capabilities include video capture; a camera's name is the driver's card name. A node is
// opened to learn this only when it is first seen (see V4l2NodeList). The busy test
// sets the current format and asks for streaming buffers: EBUSY means another program has them.
std::shared_ptr<CameraBackend> MakeV4l2Backend(
    std::shared_ptr<V4l2System> system = RealV4l2System(), V4l2Options options = {});

}  // namespace quorvel
