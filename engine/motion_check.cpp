#include "engine/motion_check.h"

#include <cstdlib>

#include "engine/internal/pixel_helpers.h"

namespace quorvel {

namespace {

constexpr int kMaxStillDifference = 10;  // gray levels; a larger difference is a change
constexpr float kMaxStillRatio = 0.1f;   // share of changed border positions that is still

}  // namespace

int DetectMotion(const cv::Mat& previous, const cv::Mat& current) {
  if (!internal::SameGray8(previous, current)) return 1;
  const int w = current.cols;
  const int h = current.rows;
  int changed = 0;
  internal::ForEachBorderPosition(w, h, [&](int x, int y) {
    const int diff = current.ptr<uchar>(y)[x] - previous.ptr<uchar>(y)[x];
    changed += std::abs(diff) > kMaxStillDifference;
  });
  const float ratio = static_cast<float>(changed) / static_cast<float>(2 * (w + h));
  return ratio > kMaxStillRatio ? 1 : 0;
}

}  // namespace quorvel
