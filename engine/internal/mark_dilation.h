// The 3 x 3 dilation of the dark-mark mask ahead of the labelling, with the engine's own loop
// where it beats cv::dilate (AVX-512) and cv::dilate elsewhere.
#pragma once

#include <opencv2/core.hpp>

#include "engine/simd_level.h"

namespace quorvel::internal {

// What cv::dilate(rawMarks, marks, cv::Mat()) gives (3 x 3 square, pixels outside the picture
// left out) for a CV_8UC1 mask that holds only 0 and 255, as DetectDarkMarks makes it. marks is
// made CV_8UC1 of rawMarks' size when it is not. With AVX-512 the rows are dilated as rows of
// bits, without allocating; below that level, for pictures wider than 4096 pixels and for views
// into larger pictures (whose pixels around the view cv::dilate reads), cv::dilate does it.
void DilateMarks(const cv::Mat& rawMarks, cv::Mat& marks, SimdLevel limit = SimdLevel::kAvx512);

}  // namespace quorvel::internal
