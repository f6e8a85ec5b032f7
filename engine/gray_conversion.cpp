#include "engine/internal/gray_conversion.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quorvel::internal {

namespace {

constexpr int kBlue = 3735;
constexpr int kGreen = 19235;
constexpr int kRed = 9798;
constexpr int kShift = 15;

#if defined(__x86_64__) || defined(__i386__)
// One colour of sixteen pixels from their 48 bytes: each shuffle takes the bytes one vector holds.
__attribute__((target("avx2"))) inline __m128i Pick(__m128i v0, __m128i v1, __m128i v2, __m128i m0,
                                                    __m128i m1, __m128i m2) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m0), _mm_shuffle_epi8(v1, m1)),
                      _mm_shuffle_epi8(v2, m2));
}

// Sixteen pixels at a time: the 48 bytes' blue, green and red picked out by byte shuffles, the
// weighted sums made by multiply-adds on 16-bit pairs (blue with green, red with the rounding
// half). Returns where it stopped.
__attribute__((target("avx2"))) int BgrToGrayRowAvx2(const uchar* bgr, uchar* out, int w) {
  const __m128i b0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  const __m128i r0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
  const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
  const __m256i blueGreen = _mm256_set1_epi32((kGreen << 16) | kBlue);
  const __m256i redHalf = _mm256_set1_epi32(((1 << (kShift - 1)) << 16) | kRed);
  const __m256i one = _mm256_set1_epi16(1);
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 32));
    const __m256i b = _mm256_cvtepu8_epi16(Pick(v0, v1, v2, b0, b1, b2));
    const __m256i g = _mm256_cvtepu8_epi16(Pick(v0, v1, v2, g0, g1, g2));
    const __m256i r = _mm256_cvtepu8_epi16(Pick(v0, v1, v2, r0, r1, r2));
    const __m256i low = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(b, g), blueGreen),
                         _mm256_madd_epi16(_mm256_unpacklo_epi16(r, one), redHalf)),
        kShift);
    const __m256i high = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(b, g), blueGreen),
                         _mm256_madd_epi16(_mm256_unpackhi_epi16(r, one), redHalf)),
        kShift);
    // Packing undoes the unpacking lane by lane; the last step joins the two lanes' bytes.
    const __m256i words = _mm256_packus_epi32(low, high);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  return x;
}
#endif

}  // namespace

void BgrToGray(const cv::Mat& bgr, cv::Mat& gray, SimdLevel limit) {
  gray.create(bgr.size(), CV_8UC1);
  const int w = bgr.cols;
#if defined(__x86_64__) || defined(__i386__)
  const bool avx2 = UsableSimdLevel(limit) != SimdLevel::kPlain;
#else
  const bool avx2 = false;
  (void)limit;
#endif
  for (int y = 0; y < bgr.rows; ++y) {
    const uchar* in = bgr.ptr<uchar>(y);
    uchar* out = gray.ptr<uchar>(y);
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2) x = BgrToGrayRowAvx2(in, out, w);
#endif
    for (; x < w; ++x) {
      const int sum = kBlue * in[3 * x] + kGreen * in[3 * x + 1] + kRed * in[3 * x + 2];
      out[x] = static_cast<uchar>((sum + (1 << (kShift - 1))) >> kShift);
    }
  }
}

}  // namespace quorvel::internal
