// Pixel-level helpers shared by the engine's steps: argument checks, walks along the picture's
// border and window counts. Internal to the engine; rows are always reached through ptr(y).
#pragma once

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>

namespace quorvel::internal {

inline bool IsGray8(const cv::Mat& m) {
  return !m.empty() && m.type() == CV_8UC1 && m.dims == 2;
}

inline bool SameGray8(const cv::Mat& a, const cv::Mat& b) {
  return IsGray8(a) && IsGray8(b) && a.size() == b.size();
}

// Calls f(x, y) for the 2 * (W + H) border positions in this order: (0, y) and (W - 1, y) for every
// row, then (x, 0) and (x, H - 1) for every column. Corner pixels come twice.
template <class F>
void ForEachBorderPosition(int width, int height, F&& f) {
  for (int y = 0; y < height; ++y) {
    f(0, y);
    f(width - 1, y);
  }
  for (int x = 0; x < width; ++x) {
    f(x, 0);
    f(x, height - 1);
  }
}

// Number of pixels equal to value in columns x0..x1-1 of row y.
inline int CountInRow(const cv::Mat& img, int y, int x0, int x1, uchar value) {
  const uchar* row = img.ptr<uchar>(y);
  int n = 0;
  for (int x = x0; x < x1; ++x) n += row[x] == value;
  return n;
}

// Number of pixels equal to value in the window of w x h pixels at (x, y); the caller makes sure
// the window lies inside the image.
inline int CountInWindow(const cv::Mat& img, int x, int y, int w, int h, uchar value) {
  int n = 0;
  for (int r = y; r < y + h; ++r) n += CountInRow(img, r, x, x + w, value);
  return n;
}

// Brings a coordinate computed in 64 bits into the int range that drawing calls handle, without
// changing what is visible: values beyond the picture's edge by more than the margin are moved
// to that margin.
inline int ClampForDrawing(int64_t v, int size) {
  constexpr int64_t kMargin = 16;
  return static_cast<int>(std::clamp<int64_t>(v, -kMargin, int64_t{size} + kMargin));
}

}  // namespace quorvel::internal
