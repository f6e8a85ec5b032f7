// A colour camera frame in gray: what cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY) gives, pixel
// for pixel, in two thirds of its time on processors with AVX2 (the first step of every pass).
#pragma once

#include <opencv2/core.hpp>

#include "engine/simd_level.h"

namespace quorvel::internal {

// gray = (3735 B + 19235 G + 9798 R + 2^14) >> 15, OpenCV's fixed-point weights. bgr CV_8UC3,
// gray CV_8UC1 of its size (made when it is not). limit caps the vector instructions used (the
// pixels are the same at every level).
void BgrToGray(const cv::Mat& bgr, cv::Mat& gray, SimdLevel limit = SimdLevel::kAvx512);

}  // namespace quorvel::internal
