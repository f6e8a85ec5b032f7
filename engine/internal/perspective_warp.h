// Nearest-neighbour perspective warp of several pictures by one matrix in a single pass.
// Pixel for pixel what cv::warpPerspective(src, dst, forward, dst.size(), cv::INTER_NEAREST,
// cv::BORDER_TRANSPARENT) gives for each pair, without its per-call heap allocations and with
// the source position of each pixel worked out once for all pairs.
#pragma once

#include <span>

#include <opencv2/core.hpp>

namespace quorvel::internal {

struct WarpPair {
  const cv::Mat* src;
  cv::Mat* dst;
};

// forward maps source to destination coordinates. All sources CV_8UC1 of one size (at most
// 32767 pixels each way, as for OpenCV), all
// destinations CV_8UC1 of one size; destination pixels whose source position falls outside the
// source keep their value. Returns false (nothing written) when the pictures do not fit that.
// allowSimd false keeps to the plain code path (the results are the same; tests compare both).
bool WarpPerspectiveNearest(const cv::Matx33f& forward, std::span<const WarpPair> pairs,
                            bool allowSimd = true);

}  // namespace quorvel::internal
