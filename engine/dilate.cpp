#include "engine/internal/dilate.h"

#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>

#include "engine/internal/pixel_helpers.h"

namespace quorvel::internal {

bool Dilate3x3(const cv::Mat& src, cv::Mat& dst) {
  if (!SameGray8(src, dst) || src.data == dst.data) return false;
  const int w = src.cols;
  const int h = src.rows;
  for (int y = 0; y < h; ++y) {
    // Rows above and below the picture are left out by reading the middle row in their place.
    const uchar* mid = src.ptr<uchar>(y);
    const uchar* up = y > 0 ? src.ptr<uchar>(y - 1) : mid;
    const uchar* down = y < h - 1 ? src.ptr<uchar>(y + 1) : mid;
    uchar* out = dst.ptr<uchar>(y);
    auto column = [&](int x) { return std::max({up[x], mid[x], down[x]}); };
    auto square = [&](int x) {
      uchar m = column(x);
      if (x > 0) m = std::max(m, column(x - 1));
      if (x < w - 1) m = std::max(m, column(x + 1));
      return m;
    };
    int x = 0;
    if (w > 0) out[x++] = square(0);
#if CV_SIMD128
    for (; x + 16 <= w - 1; x += 16) {
      const cv::v_uint8x16 left = cv::v_max(
          cv::v_max(cv::v_load(up + x - 1), cv::v_load(mid + x - 1)), cv::v_load(down + x - 1));
      const cv::v_uint8x16 centre =
          cv::v_max(cv::v_max(cv::v_load(up + x), cv::v_load(mid + x)), cv::v_load(down + x));
      const cv::v_uint8x16 right = cv::v_max(
          cv::v_max(cv::v_load(up + x + 1), cv::v_load(mid + x + 1)), cv::v_load(down + x + 1));
      cv::v_store(out + x, cv::v_max(cv::v_max(left, centre), right));
    }
#endif
    for (; x < w; ++x) out[x] = square(x);
  }
  return true;
}

}  // namespace quorvel::internal
