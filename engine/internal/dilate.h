// Dilation of a mask by a 3 x 3 square, as cv::dilate with its default element and one
// iteration gives it, without the heap allocations OpenCV's filter engine makes on every call.
#pragma once

#include <opencv2/core.hpp>

namespace quorvel::internal {

// dst(x, y) = the largest src value in the 3 x 3 square around (x, y), pixels outside the picture
// left out. src and dst: CV_8UC1 of one size, distinct. Returns false (nothing written) otherwise.
bool Dilate3x3(const cv::Mat& src, cv::Mat& dst);

}  // namespace quorvel::internal
