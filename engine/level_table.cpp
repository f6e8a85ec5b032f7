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
#endif

}  // namespace

void ApplyLevelTable(cv::Mat& gray, const LevelTable& table, SimdLevel limit) {
#if defined(__x86_64__) || defined(__i386__)
  if (UsableSimdLevel(limit) == SimdLevel::kAvx512) {
    ApplyAvx512(gray, table);
    return;
  }
#else
  (void)limit;
#endif
  const cv::Mat lut(1, static_cast<int>(table.size()), CV_8UC1, const_cast<uchar*>(table.data()));
  cv::LUT(gray, lut, gray);
}

}  // namespace quorvel::internal
