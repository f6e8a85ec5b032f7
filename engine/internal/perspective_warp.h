// Nearest-neighbour perspective warp of several pictures by one matrix in a single pass.
// Pixel for pixel what cv::warpPerspective(src, dst, forward, dst.size(), cv::INTER_NEAREST,
// cv::BORDER_TRANSPARENT) gives for each pair, without its per-call heap allocations and with
// the source position of each pixel worked out once for all pairs.
#pragma once

#include <span>

#include <opencv2/core.hpp>

#include "engine/simd_level.h"

namespace quorvel::internal {

struct WarpPair {
  const cv::Mat* src;
  cv::Mat* dst;
};

// What a destination pixel whose source position falls outside the source gets.
enum class OutsideSource {
  kKeep,       // its value stays (OpenCV's BORDER_TRANSPARENT)
  kWriteZero,  // 0, as a cleared destination warped with BORDER_TRANSPARENT would hold
};

// forward maps source to destination coordinates. All sources CV_8UC1 of one size (at most
// 32767 pixels each way, as for OpenCV), all
// destinations CV_8UC1 of one size; see OutsideSource for pixels mapped from outside the source.
// Returns false (nothing written) when the pictures do not fit that.
// limit caps the vector instructions used (the results are the same; tests compare every level).
bool WarpPerspectiveNearest(const cv::Matx33f& forward, std::span<const WarpPair> pairs,
                            OutsideSource outside = OutsideSource::kKeep,
                            SimdLevel limit = SimdLevel::kAvx512);

// Whether WarpPerspectiveNearest takes these pairs (it returns false for the others).
bool WarpTakes(std::span<const WarpPair> pairs);

// Single pixels of the warp of one source by `forward`, without warping the whole picture: At
// gives what WarpPerspectiveNearest with kWriteZero writes at (x, y) of the destination.
class WarpProbe {
 public:
  WarpProbe(const cv::Matx33f& forward, const cv::Mat& src);
  uchar At(int x, int y) const;
  // How many of the 2 * (W + H) border positions of a W x H destination (corners twice, as
  // ForEachBorderPosition walks them) get `value`; the top and bottom rows are worked out as the
  // warp works out rows.
  int CountOnBorder(cv::Size destination, uchar value) const;

 private:
  cv::Matx33d inverse_;
  const cv::Mat& src_;
};

}  // namespace quorvel::internal
