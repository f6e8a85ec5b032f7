// Deciding whether the camera picture still moves, from its outermost rows and columns only.
#pragma once

#include <opencv2/core.hpp>

namespace quorvel {

// Compares the 2 * (W + H) border positions (corners twice) of two CV_8UC1 frames of one size.
// Returns 1 when more than 10 % of them (single precision) differ by more than 10 levels,
// else 0. Frames that cannot be compared (empty, other sizes or types) count as moving: 1.
int DetectMotion(const cv::Mat& previous, const cv::Mat& current);

}  // namespace quorvel
