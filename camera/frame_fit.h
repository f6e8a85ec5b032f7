// Bringing a camera picture to the frame size that every grab hands out, whatever size the
// device or the file delivers: bubble positions of a template are pixel positions in a frame of
// that size. The whole picture is stretched (the sheet is straightened by its corners later, so
// a changed aspect ratio does no harm).
#pragma once

#include <opencv2/core.hpp>

#include "template/frame_size.h"

namespace quorvel {

inline const cv::Size kGrabbedFrameSize(kFrameWidth, kFrameHeight);

// Writes `picture` (CV_8UC3) into `frame` at kGrabbedFrameSize: a copy when it has that size
// already, else scaled (averaging when it shrinks, interpolating when it grows). `frame`'s buffer
// is reused when it has that size and type; `picture` must not be `frame`.
void FitToFrameSize(const cv::Mat& picture, cv::Mat& frame);

}  // namespace quorvel
