// Pixel-level helpers shared by the engine's steps: argument checks, walks along the picture's
// border, runs of background and window counts. Internal to the engine; rows are always reached
// through ptr(y).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <opencv2/core.hpp>

namespace quorvel::internal {

inline bool IsGray8(const cv::Mat& m) {
  return !m.empty() && m.type() == CV_8UC1 && m.dims == 2;
}

inline bool SameGray8(const cv::Mat& a, const cv::Mat& b) {
  return IsGray8(a) && IsGray8(b) && a.size() == b.size();
}

// Sets every pixel of an 8-bit picture to 0 (cv::Mat::setTo allocates on every call).
inline void Clear(cv::Mat& img) {
  for (int y = 0; y < img.rows; ++y) std::memset(img.ptr(y), 0, img.cols * img.elemSize());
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

// Calls f(i, p[i]) for every non-zero entry of p[0..n-1] in increasing i, stepping over runs of
// zeros eight entries at a time (the masks and label maps here are mostly background). f returns
// false to stop early; the function then returns false too.
template <class T, class F>
bool ForEachNonZero(const T* p, int n, F&& f) {
  constexpr int kBlock = 8;
  static_assert(kBlock * sizeof(T) % sizeof(uint64_t) == 0);
  int i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    uint64_t words[kBlock * sizeof(T) / sizeof(uint64_t)];
    std::memcpy(words, p + i, sizeof words);
    uint64_t any = 0;
    for (const uint64_t w : words) any |= w;
    if (any == 0) continue;
    for (int k = i; k < i + kBlock; ++k) {
      if (p[k] != 0 && !f(k, p[k])) return false;
    }
  }
  for (; i < n; ++i) {
    if (p[i] != 0 && !f(i, p[i])) return false;
  }
  return true;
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
