#include "engine/internal/turn_around.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel::internal {

namespace {

#if defined(__SSE2__)
// The sixteen bytes in reverse order, with SSE2 alone: dwords, then words, then bytes swapped.
inline __m128i Reversed(__m128i v) {
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

uchar Lowest(__m128i v) {
  alignas(16) uchar bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
  return *std::min_element(bytes, bytes + 16);
}

uchar Highest(__m128i v) {
  alignas(16) uchar bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), v);
  return *std::max_element(bytes, bytes + 16);
}
#endif

}  // namespace

GrayRange TurnAround(const cv::Mat& src, cv::Mat& dst) {
  const int w = src.cols;
  const int h = src.rows;
  GrayRange range;
#if defined(__SSE2__)
  __m128i lo = _mm_set1_epi8(static_cast<char>(0xFF));
  __m128i hi = _mm_setzero_si128();
#endif
  for (int y = 0; y < h; ++y) {
    const uchar* in = src.ptr<uchar>(y);
    uchar* out = dst.ptr<uchar>(h - 1 - y) + w;  // one past the end: written backwards
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= w; x += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      lo = _mm_min_epu8(lo, v);
      hi = _mm_max_epu8(hi, v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out - x - 16), Reversed(v));
    }
#endif
    for (; x < w; ++x) {
      const uchar v = in[x];
      range.lo = std::min(range.lo, v);
      range.hi = std::max(range.hi, v);
      *(out - x - 1) = v;
    }
  }
#if defined(__SSE2__)
  range.lo = std::min(range.lo, Lowest(lo));
  range.hi = std::max(range.hi, Highest(hi));
#endif
  return range;
}

}  // namespace quorvel::internal
