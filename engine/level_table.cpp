#include "engine/internal/level_table.h"

#include <opencv2/core.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quorvel::internal {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Each byte's low seven bits pick from either half of the table, its top bit picks the half.
// (GCC 12's AVX-512 intrinsics start from undefined registers and warn about them.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void ApplyAvx512(cv::Mat& gray,
                                                                        const LevelTable& table) {
  const __m512i t0 = _mm512_loadu_si512(table.data());
  const __m512i t1 = _mm512_loadu_si512(table.data() + 64);
  const __m512i t2 = _mm512_loadu_si512(table.data() + 128);
  const __m512i t3 = _mm512_loadu_si512(table.data() + 192);
  const int w = gray.cols;
  const int h = gray.rows;
  for (int y = 0; y < h; ++y) {
    uchar* row = gray.ptr<uchar>(y);
    for (int x = 0; x < w; x += 64) {
      // The last group of a row covers only the pixels that are left.
      const __mmask64 lanes = w - x >= 64 ? ~__mmask64{0} : (__mmask64{1} << (w - x)) - 1;
      const __m512i v = _mm512_maskz_loadu_epi8(lanes, row + x);
      const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
      const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
      _mm512_mask_storeu_epi8(row + x, lanes,
                              _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high));
    }
  }
}
#pragma GCC diagnostic pop

// Thirty-two pixels at a time with AVX2: each row of sixteen levels is looked up by the low four
// bits, and the high four bits choose among the sixteen answers, one bit at a time (a blend takes
// its choice from a byte's top bit, where a shift brings each of those bits in turn).
__attribute__((target("avx2"))) void ApplyAvx2(cv::Mat& gray, const LevelTable& table) {
  __m256i rows[16];
  for (int k = 0; k < 16; ++k) {
    rows[k] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data() + 16 * k)));
  }
  const __m256i lowBits = _mm256_set1_epi8(0x0F);
  const int w = gray.cols;
  const int h = gray.rows;
  for (int y = 0; y < h; ++y) {
    uchar* row = gray.ptr<uchar>(y);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
      const __m256i low = _mm256_and_si256(v, lowBits);
      const __m256i bit4 = _mm256_slli_epi16(v, 3);
      // Rows 2k and 2k + 1 differ in bit 4; each pair is settled as soon as it is looked up.
      __m256i pairs[8];
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        pairs[k] = _mm256_blendv_epi8(_mm256_shuffle_epi8(rows[2 * k], low),
                                      _mm256_shuffle_epi8(rows[2 * k + 1], low), bit4);
      }
      const __m256i bit5 = _mm256_slli_epi16(v, 2);
      __m256i quads[4];
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k)
        quads[k] = _mm256_blendv_epi8(pairs[2 * k], pairs[2 * k + 1], bit5);
      const __m256i bit6 = _mm256_slli_epi16(v, 1);
      const __m256i lower = _mm256_blendv_epi8(quads[0], quads[1], bit6);
      const __m256i upper = _mm256_blendv_epi8(quads[2], quads[3], bit6);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_blendv_epi8(lower, upper, v));
    }
    for (; x < w; ++x) row[x] = table[row[x]];
  }
}
#endif

}  // namespace

void ApplyLevelTable(cv::Mat& gray, const LevelTable& table, SimdLevel limit) {
#if defined(__x86_64__) || defined(__i386__)
  if (UsableSimdLevel(limit) == SimdLevel::kAvx512) {
    ApplyAvx512(gray, table);
    return;
  }
  if (UsableSimdLevel(limit) == SimdLevel::kAvx2) {
    ApplyAvx2(gray, table);
    return;
  }
#else
  (void)limit;
#endif
  const cv::Mat lut(1, static_cast<int>(table.size()), CV_8UC1, const_cast<uchar*>(table.data()));
  cv::LUT(gray, lut, gray);
}

}  // namespace quorvel::internal
