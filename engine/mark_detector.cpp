#include "engine/mark_detector.h"

#include <array>

#include <opencv2/core/hal/intrin.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/internal/level_table.h"
#include "engine/internal/mark_paths.h"
#include "engine/internal/pixel_helpers.h"
#include "engine/internal/stretch.h"

namespace quorvel {

namespace {

// How far the detector's probes lie from the pixel, and by how much both must be brighter.
constexpr int kProbeDistance = 5;
constexpr int kMinContrast = 51;

#if defined(__x86_64__) || defined(__i386__)
// Sixty-four pixels at a time with AVX-512 BW: the comparisons give bit masks, and 255 is stored
// at the marked pixels only, which keeps every other pixel of the mask as it was.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"))) inline __mmask64 BrighterOrEqual(__mmask64 lanes,
                                                                             const uchar* p,
                                                                             __m512i t) {
  return _mm512_cmpge_epu8_mask(_mm512_maskz_loadu_epi8(lanes, p), t);
}

__attribute__((target("avx512f,avx512bw"))) void DetectDarkMarksAvx512(const cv::Mat& gray,
                                                                       cv::Mat& mask) {
  constexpr int d = kProbeDistance;
  const int w = gray.cols;
  const int h = gray.rows;
  const __m512i darkest = _mm512_set1_epi8(static_cast<char>(255 - kMinContrast));
  const __m512i contrast = _mm512_set1_epi8(static_cast<char>(kMinContrast));
  const __m512i mark = _mm512_set1_epi8(static_cast<char>(0xFF));
  for (int y = d; y < h - d; ++y) {
    const uchar* up = gray.ptr<uchar>(y - d);
    const uchar* mid = gray.ptr<uchar>(y);
    const uchar* down = gray.ptr<uchar>(y + d);
    uchar* out = mask.ptr<uchar>(y);
    for (int x = d; x < w - d; x += 64) {
      const __mmask64 lanes = w - d - x >= 64 ? ~__mmask64{0} : (__mmask64{1} << (w - d - x)) - 1;
      const __m512i c = _mm512_maskz_loadu_epi8(lanes, mid + x);
      const __m512i t = _mm512_add_epi8(_mm512_min_epu8(c, darkest), contrast);  // c + 51
      const __mmask64 horizontal =
          BrighterOrEqual(lanes, mid + x - d, t) & BrighterOrEqual(lanes, mid + x + d, t);
      const __mmask64 vertical =
          BrighterOrEqual(lanes, up + x, t) & BrighterOrEqual(lanes, down + x, t);
      const __mmask64 falling =
          BrighterOrEqual(lanes, up + x - d, t) & BrighterOrEqual(lanes, down + x + d, t);
      const __mmask64 rising =
          BrighterOrEqual(lanes, up + x + d, t) & BrighterOrEqual(lanes, down + x - d, t);
      const __mmask64 marks =
          lanes & _mm512_cmple_epu8_mask(c, darkest) & (horizontal | vertical | falling | rising);
      _mm512_mask_storeu_epi8(out + x, marks, mark);
    }
  }
}
#pragma GCC diagnostic pop

// b >= a for unsigned bytes, as all ones.
__attribute__((target("avx2"))) inline __m256i AtLeast(const uchar* p, __m256i t) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_cmpeq_epi8(_mm256_max_epu8(v, t), v);
}

// Thirty-two pixels at a time with AVX2, or-ed into the mask as the sixteen-pixel loop does; the
// row's rest is left to the caller. Returns where it stopped.
__attribute__((target("avx2"))) int DetectDarkMarksRowAvx2(const uchar* up, const uchar* mid,
                                                           const uchar* down, uchar* out, int w) {
  constexpr int d = kProbeDistance;
  const __m256i darkest = _mm256_set1_epi8(static_cast<char>(255 - kMinContrast));
  const __m256i contrast = _mm256_set1_epi8(static_cast<char>(kMinContrast));
  int x = d;
  for (; x + 32 <= w - d; x += 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mid + x));
    const __m256i canBeMark = _mm256_cmpeq_epi8(_mm256_min_epu8(c, darkest), c);
    const __m256i t = _mm256_add_epi8(_mm256_min_epu8(c, darkest), contrast);  // c + 51
    const __m256i horizontal = _mm256_and_si256(AtLeast(mid + x - d, t), AtLeast(mid + x + d, t));
    const __m256i vertical = _mm256_and_si256(AtLeast(up + x, t), AtLeast(down + x, t));
    const __m256i falling = _mm256_and_si256(AtLeast(up + x - d, t), AtLeast(down + x + d, t));
    const __m256i rising = _mm256_and_si256(AtLeast(up + x + d, t), AtLeast(down + x - d, t));
    const __m256i marks = _mm256_and_si256(
        canBeMark,
        _mm256_or_si256(_mm256_or_si256(horizontal, vertical), _mm256_or_si256(falling, rising)));
    __m256i* o = reinterpret_cast<__m256i*>(out + x);
    _mm256_storeu_si256(o, _mm256_or_si256(_mm256_loadu_si256(o), marks));
  }
  return x;
}
#endif

}  // namespace

int StretchContrast(cv::Mat& gray) {
  if (!internal::IsGray8(gray)) return 0;
  double minValue = 0.0;
  double maxValue = 0.0;
  cv::minMaxLoc(gray, &minValue, &maxValue);
  return internal::StretchContrastOver(
      gray, {static_cast<uchar>(minValue), static_cast<uchar>(maxValue)});
}

namespace internal {

int StretchContrastOver(cv::Mat& gray, GrayRange range, SimdLevel limit) {
  if (!IsGray8(gray)) return 0;
  const int lo = range.lo;
  const int hi = range.hi;
  if (lo >= hi) return 0;

  // Only 256 inputs exist, so the double-precision formula is worked out once per level.
  LevelTable table{};
  bool identity = true;
  for (int v = lo; v <= hi; ++v) {
    table[v] = static_cast<uchar>(static_cast<double>(v - lo) / (hi - lo) * 255);
    identity &= table[v] == v;
  }
  if (identity) return 1;  // a picture that already spans 0..255 maps onto itself
  ApplyLevelTable(gray, table, limit);
  return 1;
}

}  // namespace internal

int DetectDarkMarks(const cv::Mat& gray, cv::Mat& mask) {
  return internal::DetectDarkMarksUpTo(gray, mask, quorvel::SimdLevel::kAvx512);
}

namespace internal {

int DetectDarkMarksUpTo(const cv::Mat& gray, cv::Mat& mask, SimdLevel limit) {
  if (!SameGray8(gray, mask)) return 0;
  constexpr int d = kProbeDistance;
  const int w = gray.cols;
  const int h = gray.rows;
#if defined(__x86_64__) || defined(__i386__)
  if (UsableSimdLevel(limit) == SimdLevel::kAvx512) {
    DetectDarkMarksAvx512(gray, mask);
    return 1;
  }
#else
  (void)limit;
#endif
  for (int y = d; y < h - d; ++y) {
    const uchar* up = gray.ptr<uchar>(y - d);
    const uchar* mid = gray.ptr<uchar>(y);
    const uchar* down = gray.ptr<uchar>(y + d);
    uchar* out = mask.ptr<uchar>(y);
    int x = d;
#if defined(__x86_64__) || defined(__i386__)
    if (UsableSimdLevel(limit) == SimdLevel::kAvx2)
      x = DetectDarkMarksRowAvx2(up, mid, down, out, w);
#endif
#if CV_SIMD128
    // Sixteen pixels at a time: a lane of all ones is 255, a mark.
    const cv::v_uint8x16 darkest = cv::v_setall_u8(255 - kMinContrast);
    const cv::v_uint8x16 contrast = cv::v_setall_u8(kMinContrast);
    for (; x + 16 <= w - d; x += 16) {
      const cv::v_uint8x16 c = cv::v_load(mid + x);
      const cv::v_uint8x16 canBeMark = c <= darkest;
      const cv::v_uint8x16 t = cv::v_min(c, darkest) + contrast;  // c + 51, never above 255
      const cv::v_uint8x16 horizontal =
          (cv::v_load(mid + x - d) >= t) & (cv::v_load(mid + x + d) >= t);
      const cv::v_uint8x16 vertical = (cv::v_load(up + x) >= t) & (cv::v_load(down + x) >= t);
      const cv::v_uint8x16 falling =
          (cv::v_load(up + x - d) >= t) & (cv::v_load(down + x + d) >= t);
      const cv::v_uint8x16 rising = (cv::v_load(up + x + d) >= t) & (cv::v_load(down + x - d) >= t);
      const cv::v_uint8x16 marks = canBeMark & (horizontal | vertical | falling | rising);
      cv::v_store(out + x, cv::v_load(out + x) | marks);
    }
#endif
    for (; x < w - d; ++x) {
      // probe - c >= 51 for both probes of one direction; pixels that are no mark are or-ed
      // with 0, i.e. kept.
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

}  // namespace internal

}  // namespace quorvel
