// Contrast stretch and dark-mark detection on 8-bit gray frames: the first two analysis steps of
// a still frame, which turn the picture into a mask of thin dark strokes and dots.
#pragma once

#include <opencv2/core.hpp>

namespace quorvel {

// Spreads the gray levels of a CV_8UC1 image over 0..255 in place:
// v -> trunc((v - min) / (max - min) * 255), in double precision.
// Returns 1 when stretched, 0 when every pixel has the same value (or the image is empty or not
// CV_8UC1); the image is then left unchanged.
int StretchContrast(cv::Mat& gray);

// Writes 255 into mask at every pixel of gray that is darker by at least 51 levels than both
// pixels 5 steps away along one of four directions (horizontal, vertical, both diagonals).
// Pixels within 5 of the edge are never written, nor are non-mark pixels: the caller clears the
// mask. Both images CV_8UC1 of one size. Returns 1; 0 when the images do not fit together
// (nothing is written then).
int DetectDarkMarks(const cv::Mat& gray, cv::Mat& mask);

}  // namespace quorvel
