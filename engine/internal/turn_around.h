// Turning a gray picture by 180 degrees into another, with the darkest and brightest level it
// holds found on the way (the contrast stretch needs them next). What cv::flip(src, dst, -1)
// gives, several times faster than OpenCV 4.6's flip on 8-bit pictures.
#pragma once

#include <opencv2/core.hpp>

namespace quorvel::internal {

struct GrayRange {
  uchar lo = 255;
  uchar hi = 0;
};

// dst(x, y) = src(W - 1 - x, H - 1 - y). src and dst: CV_8UC1 of one size, distinct (the caller
// makes sure). Returns the range of src's levels (lo 255, hi 0 for an empty picture).
GrayRange TurnAround(const cv::Mat& src, cv::Mat& dst);

}  // namespace quorvel::internal
