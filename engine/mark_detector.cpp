#include "engine/mark_detector.h"

#include <array>

#include "engine/internal/pixel_helpers.h"

namespace quorvel {

namespace {

// How far the detector's probes lie from the pixel, and by how much both must be brighter.
constexpr int kProbeDistance = 5;
constexpr int kMinContrast = 51;

}  // namespace

int StretchContrast(cv::Mat& gray) {
  if (!internal::IsGray8(gray)) return 0;
  int lo = 255;
  int hi = 0;
  for (int y = 0; y < gray.rows; ++y) {
    const uchar* row = gray.ptr<uchar>(y);
    for (int x = 0; x < gray.cols; ++x) {
      lo = std::min<int>(lo, row[x]);
      hi = std::max<int>(hi, row[x]);
    }
  }
  if (lo == hi) return 0;

  // Only 256 inputs exist, so the double-precision formula is worked out once per level.
  std::array<uchar, 256> table{};
  for (int v = lo; v <= hi; ++v) {
    table[v] = static_cast<uchar>(static_cast<double>(v - lo) / (hi - lo) * 255);
  }
  for (int y = 0; y < gray.rows; ++y) {
    uchar* row = gray.ptr<uchar>(y);
    for (int x = 0; x < gray.cols; ++x) row[x] = table[row[x]];
  }
  return 1;
}

int DetectDarkMarks(const cv::Mat& gray, cv::Mat& mask) {
  if (!internal::SameGray8(gray, mask)) return 0;
  constexpr int d = kProbeDistance;
  const int w = gray.cols;
  const int h = gray.rows;
  for (int y = d; y < h - d; ++y) {
    const uchar* up = gray.ptr<uchar>(y - d);
    const uchar* mid = gray.ptr<uchar>(y);
    const uchar* down = gray.ptr<uchar>(y + d);
    uchar* out = mask.ptr<uchar>(y);
    for (int x = d; x < w - d; ++x) {
      // probe - c >= 51 for both probes of one direction. Written without branches so that the
      // compiler can vectorise the row; pixels that are no mark are or-ed with 0, i.e. kept.
      const int t = mid[x] + kMinContrast;
      const bool horizontal = (mid[x - d] >= t) & (mid[x + d] >= t);
      const bool vertical = (up[x] >= t) & (down[x] >= t);
      const bool falling = (up[x - d] >= t) & (down[x + d] >= t);
      const bool rising = (up[x + d] >= t) & (down[x - d] >= t);
      out[x] |= static_cast<uchar>(-static_cast<int>(horizontal | vertical | falling | rising));
    }
  }
  return 1;
}

}  // namespace quorvel
