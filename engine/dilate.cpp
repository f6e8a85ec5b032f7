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
#if CV_SIMD128
    // Sixteen columns at a time: the column maxima of a block serve its own pixels and, shifted
    // by one, the neighbouring blocks' edge pixels.
    constexpr int kLanes = 16;
    auto columns = [&](int at) {
      return cv::v_max(cv::v_max(cv::v_load(up + at), cv::v_load(mid + at)), cv::v_load(down + at));
    };
    for (; x < kLanes && x < w; ++x) out[x] = square(x);
    if (w >= 3 * kLanes) {
      cv::v_uint8x16 before = columns(0);
      cv::v_uint8x16 current = columns(kLanes);
      for (; x + 2 * kLanes <= w; x += kLanes) {
        const cv::v_uint8x16 after = columns(x + kLanes);
        const cv::v_uint8x16 left = cv::v_extract<kLanes - 1>(before, current);
        const cv::v_uint8x16 right = cv::v_extract<1>(current, after);
        cv::v_store(out + x, cv::v_max(cv::v_max(left, current), right));
        before = current;
        current = after;
      }
    }
#endif
    for (; x < w; ++x) out[x] = square(x);
  }
  return true;
}

}  // namespace quorvel::internal
