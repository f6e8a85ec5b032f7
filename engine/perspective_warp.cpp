#include "engine/internal/perspective_warp.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/internal/gather_bytes.h"
#include "engine/internal/pixel_helpers.h"

namespace quorvel::internal {

namespace {

// cv::warpPerspective works through blocks 64 destination columns wide and starts the sums of
// every block row from the block's first column; the rounding of the source positions depends
// on that, so the same blocks are used here.
constexpr int kBlockWidth = 64;

// Offsets into a source of srcW x srcH pixels with the given row step of the destination pixels
// x0 + i, i = first .. n - 1, on row y under the inverse matrix m; -1 where the position lies
// outside. Every step is the double-precision arithmetic of cv::warpPerspective (see the note on
// blocks): W, then 1 / W (0 where W is 0), times the numerators, rounded half to even. Positions
// beyond +-1e9 cannot be inside and are held there before rounding.
struct RowStart {
  double X0, Y0, W0;
};

RowStart StartOfBlockRow(const double* m, int x0, int y) {
  return {m[0] * x0 + m[1] * y + m[2], m[3] * x0 + m[4] * y + m[5], m[6] * x0 + m[7] * y + m[8]};
}

constexpr double kFar = 1e9;

void SourceOffsetsScalar(const double* m, RowStart s, int first, int n, int srcW, int srcH,
                         int32_t step, int32_t* offsets) {
  for (int i = first; i < n; ++i) {
    double w = s.W0 + m[6] * i;
    w = w != 0.0 ? 1.0 / w : 0.0;
    const double fx = std::max(-kFar, std::min(kFar, (s.X0 + m[0] * i) * w));
    const double fy = std::max(-kFar, std::min(kFar, (s.Y0 + m[3] * i) * w));
    const int x = cvRound(fx);
    const int y = cvRound(fy);
    const bool inside = x >= 0 && x < srcW && y >= 0 && y < srcH;
    offsets[i] = inside ? y * step + x : -1;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time with AVX2; the same operations in the same order, so the same results.
__attribute__((target("avx2"))) int SourceOffsetsAvx2(const double* m, RowStart s, int n, int srcW,
                                                      int srcH, int32_t step, int32_t* offsets) {
  const __m256d m0 = _mm256_set1_pd(m[0]), m3 = _mm256_set1_pd(m[3]), m6 = _mm256_set1_pd(m[6]);
  const __m256d x0 = _mm256_set1_pd(s.X0), y0 = _mm256_set1_pd(s.Y0), w0 = _mm256_set1_pd(s.W0);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d far = _mm256_set1_pd(kFar), nearFar = _mm256_set1_pd(-kFar);
  const __m128i sign = _mm_set1_epi32(INT32_MIN);
  const __m128i width = _mm_xor_si128(_mm_set1_epi32(srcW), sign);
  const __m128i height = _mm_xor_si128(_mm_set1_epi32(srcH), sign);
  const __m128i rowStep = _mm_set1_epi32(step);
  __m256d vi = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
  const __m256d four = _mm256_set1_pd(4.0);
  int i = 0;
  for (; i + 4 <= n; i += 4, vi = _mm256_add_pd(vi, four)) {
    const __m256d w = _mm256_add_pd(w0, _mm256_mul_pd(m6, vi));
    const __m256d r = _mm256_andnot_pd(_mm256_cmp_pd(w, zero, _CMP_EQ_OQ), _mm256_div_pd(one, w));
    // min with a NaN gives its second operand, so a NaN position ends up far outside.
    const __m256d fx = _mm256_max_pd(
        _mm256_min_pd(_mm256_mul_pd(_mm256_add_pd(x0, _mm256_mul_pd(m0, vi)), r), far), nearFar);
    const __m256d fy = _mm256_max_pd(
        _mm256_min_pd(_mm256_mul_pd(_mm256_add_pd(y0, _mm256_mul_pd(m3, vi)), r), far), nearFar);
    const __m128i x = _mm256_cvtpd_epi32(fx);  // rounds half to even, as cvRound
    const __m128i y = _mm256_cvtpd_epi32(fy);
    // Unsigned x < W and y < H, by comparing with the sign bit flipped.
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(width, _mm_xor_si128(x, sign)),
                                         _mm_cmpgt_epi32(height, _mm_xor_si128(y, sign)));
    const __m128i offset = _mm_add_epi32(_mm_mullo_epi32(y, rowStep), x);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(offsets + i),
        _mm_or_si128(_mm_and_si128(inside, offset), _mm_andnot_si128(inside, _mm_set1_epi32(-1))));
  }
  return i;
}

// Whether W keeps one sign over the block's n pixels, far from 0, and the positions stay well
// inside +-kFar: then 1 / W needs no test for 0 and the positions no holding, so that the loop
// below gives what SourceOffsetsAvx2 gives with fewer instructions. (All three are linear in i,
// so their ends bound them; the margins cover the rounding of W0 + m[6] * i many times over.)
bool TameBlock(const double* m, RowStart s, int n) {
  const double last = n - 1.0;
  const double wA = s.W0;
  const double wB = s.W0 + m[6] * last;
  const double wMin = std::min(std::abs(wA), std::abs(wB));
  if (!(wA * wB > 0.0) || !(wMin > 1e-9 * (std::abs(s.W0) + std::abs(m[6]) * last + 1e-300))) {
    return false;
  }
  const double xMax = std::max(std::abs(s.X0), std::abs(s.X0 + m[0] * last));
  const double yMax = std::max(std::abs(s.Y0), std::abs(s.Y0 + m[3] * last));
  return std::max(xMax, yMax) < 1e-1 * kFar * wMin;
}

// SourceOffsetsAvx2 on a tame block, eight pixels at a time: the same operations on each
// position, the two halves' integer steps done together.
__attribute__((target("avx2"))) int TameSourceOffsetsAvx2(const double* m, RowStart s, int n,
                                                          int srcW, int srcH, int32_t step,
                                                          int32_t* offsets) {
  const __m256d m0 = _mm256_set1_pd(m[0]), m3 = _mm256_set1_pd(m[3]), m6 = _mm256_set1_pd(m[6]);
  const __m256d x0 = _mm256_set1_pd(s.X0), y0 = _mm256_set1_pd(s.Y0), w0 = _mm256_set1_pd(s.W0);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256i sign = _mm256_set1_epi32(INT32_MIN);
  const __m256i width = _mm256_xor_si256(_mm256_set1_epi32(srcW), sign);
  const __m256i height = _mm256_xor_si256(_mm256_set1_epi32(srcH), sign);
  const __m256i rowStep = _mm256_set1_epi32(step);
  const __m256i outside = _mm256_set1_epi32(-1);
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d va = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256d vb = _mm256_add_pd(va, four);
    const __m256d ra = _mm256_div_pd(one, _mm256_add_pd(w0, _mm256_mul_pd(m6, va)));
    const __m256d rb = _mm256_div_pd(one, _mm256_add_pd(w0, _mm256_mul_pd(m6, vb)));
    const __m128i xa =
        _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_add_pd(x0, _mm256_mul_pd(m0, va)), ra));
    const __m128i xb =
        _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_add_pd(x0, _mm256_mul_pd(m0, vb)), rb));
    const __m128i ya =
        _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_add_pd(y0, _mm256_mul_pd(m3, va)), ra));
    const __m128i yb =
        _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_add_pd(y0, _mm256_mul_pd(m3, vb)), rb));
    va = _mm256_add_pd(vb, four);
    const __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(xa), xb, 1);
    const __m256i y = _mm256_inserti128_si256(_mm256_castsi128_si256(ya), yb, 1);
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(width, _mm256_xor_si256(x, sign)),
                                            _mm256_cmpgt_epi32(height, _mm256_xor_si256(y, sign)));
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(y, rowStep), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + i),
                        _mm256_blendv_epi8(outside, offset, inside));
  }
  return i;
}

// Eight pixels at a time with AVX-512: again the same operations in the same order. (GCC 12's
// AVX-512 intrinsics start from undefined registers and warn about them.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512vl,avx2"))) int SourceOffsetsAvx512(
    const double* m, RowStart s, int n, int srcW, int srcH, int32_t step, int32_t* offsets) {
  const __m512d m0 = _mm512_set1_pd(m[0]), m3 = _mm512_set1_pd(m[3]), m6 = _mm512_set1_pd(m[6]);
  const __m512d x0 = _mm512_set1_pd(s.X0), y0 = _mm512_set1_pd(s.Y0), w0 = _mm512_set1_pd(s.W0);
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
  const __m512d far = _mm512_set1_pd(kFar), nearFar = _mm512_set1_pd(-kFar);
  const __m256i width = _mm256_set1_epi32(srcW), height = _mm256_set1_epi32(srcH);
  const __m256i rowStep = _mm256_set1_epi32(step), outside = _mm256_set1_epi32(-1);
  __m512d vi = _mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0);
  const __m512d eight = _mm512_set1_pd(8.0);
  int i = 0;
  for (; i + 8 <= n; i += 8, vi = _mm512_add_pd(vi, eight)) {
    const __m512d w = _mm512_add_pd(w0, _mm512_mul_pd(m6, vi));
    const __m512d r = _mm512_maskz_div_pd(_mm512_cmp_pd_mask(w, zero, _CMP_NEQ_UQ), one, w);
    const __m512d fx = _mm512_max_pd(
        _mm512_min_pd(_mm512_mul_pd(_mm512_add_pd(x0, _mm512_mul_pd(m0, vi)), r), far), nearFar);
    const __m512d fy = _mm512_max_pd(
        _mm512_min_pd(_mm512_mul_pd(_mm512_add_pd(y0, _mm512_mul_pd(m3, vi)), r), far), nearFar);
    const __m256i x = _mm512_cvtpd_epi32(fx);
    const __m256i y = _mm512_cvtpd_epi32(fy);
    const __mmask8 inside = _mm256_cmplt_epu32_mask(x, width) & _mm256_cmplt_epu32_mask(y, height);
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(y, rowStep), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + i),
                        _mm256_mask_blend_epi32(inside, outside, offset));
  }
  return i;
}
#pragma GCC diagnostic pop
#endif

void SourceOffsets(const double* m, int x0, int y, int n, int srcW, int srcH, int32_t step,
                   SimdLevel level, int32_t* offsets) {
  const RowStart s = StartOfBlockRow(m, x0, y);
  int done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (level == SimdLevel::kAvx512) {
    done = SourceOffsetsAvx512(m, s, n, srcW, srcH, step, offsets);
  } else if (level == SimdLevel::kAvx2) {
    done = TameBlock(m, s, n) ? TameSourceOffsetsAvx2(m, s, n, srcW, srcH, step, offsets)
                              : SourceOffsetsAvx2(m, s, n, srcW, srcH, step, offsets);
  }
#else
  (void)level;
#endif
  SourceOffsetsScalar(m, s, done, n, srcW, srcH, step, offsets);
}

// out[k][i] = src[k][offsets[i]] for the offsets that are not -1, i = 0 .. n - 1.
// With kWriteZero, -1 becomes 0.
void Sample(const int32_t* offsets, int n, std::span<const uchar* const> sources,
            std::span<uchar* const> outputs, OutsideSource outside) {
  const bool zero = outside == OutsideSource::kWriteZero;
  if (sources.size() == 2) {  // the mark mask and the gray picture of the locator
    GatherBytes(offsets, n, sources[0], sources[1], outputs[0], outputs[1], zero);
    return;
  }
  for (size_t k = 0; k < sources.size(); ++k) {
    const uchar* src = sources[k];
    uchar* out = outputs[k];
    for (int i = 0; i < n; ++i) {
      if (offsets[i] >= 0) {
        out[i] = src[offsets[i]];
      } else if (zero) {
        out[i] = 0;
      }
    }
  }
}

// The destination-to-source map, inverted in double precision by OpenCV as its warp does.
cv::Matx33d InverseOf(const cv::Matx33f& forward) {
  cv::Matx33d inverse = forward;
  cv::Mat inverseView(3, 3, CV_64FC1, inverse.val);
  cv::invert(inverseView, inverseView);
  return inverse;
}

}  // namespace

bool WarpTakes(std::span<const WarpPair> pairs) {
  if (pairs.empty()) return true;
  const cv::Size srcSize = pairs[0].src->size();
  const cv::Size dstSize = pairs[0].dst->size();
  for (const WarpPair& p : pairs) {
    if (!IsGray8(*p.src) || !IsGray8(*p.dst) || p.src->size() != srcSize ||
        p.dst->size() != dstSize || p.src->data == p.dst->data) {
      return false;
    }
  }
  // OpenCV narrows positions to 16 bits on their way to the lookup; for pictures up to that
  // size the bounds test gives the same answer without the narrowing.
  if (srcSize.width > SHRT_MAX || srcSize.height > SHRT_MAX) return false;
  for (const WarpPair& p : pairs) {
    if (p.src->step[0] * static_cast<size_t>(srcSize.height) > INT32_MAX) return false;
  }
  return true;
}

WarpProbe::WarpProbe(const cv::Matx33f& forward, const cv::Mat& src)
    : inverse_(InverseOf(forward)), src_(src) {}

uchar WarpProbe::At(int x, int y) const {
  // The pixel's block and its place in it, as the warp's rows are worked out.
  const int i = x % kBlockWidth;
  std::array<int32_t, kBlockWidth> offsets;
  SourceOffsetsScalar(inverse_.val, StartOfBlockRow(inverse_.val, x - i, y), i, i + 1, src_.cols,
                      src_.rows, static_cast<int32_t>(src_.step[0]), offsets.data());
  return offsets[i] >= 0 ? src_.data[offsets[i]] : 0;
}

int WarpProbe::CountOnBorder(cv::Size destination, uchar value) const {
  const int w = destination.width;
  const int h = destination.height;
  const SimdLevel level = UsableSimdLevel(SimdLevel::kAvx512);
  const int32_t step = static_cast<int32_t>(src_.step[0]);
  int count = 0;
  std::array<int32_t, kBlockWidth> offsets;
  for (const int y : {0, h - 1}) {
    for (int x0 = 0; x0 < w; x0 += kBlockWidth) {
      const int n = std::min(kBlockWidth, w - x0);
      SourceOffsets(inverse_.val, x0, y, n, src_.cols, src_.rows, step, level, offsets.data());
      for (int i = 0; i < n; ++i) count += (offsets[i] >= 0 ? src_.data[offsets[i]] : 0) == value;
    }
  }
  for (int y = 0; y < h; ++y) count += (At(0, y) == value) + (At(w - 1, y) == value);
  return count;
}

bool WarpPerspectiveNearest(const cv::Matx33f& forward, std::span<const WarpPair> pairs,
                            OutsideSource outside, SimdLevel limit) {
  const SimdLevel level = UsableSimdLevel(limit);
  if (pairs.empty()) return true;
  const cv::Size srcSize = pairs[0].src->size();
  const cv::Size dstSize = pairs[0].dst->size();
  if (!WarpTakes(pairs)) return false;
  const cv::Matx33d inverse = InverseOf(forward);
  const double* m = inverse.val;
  // Pictures with the same row step share the offsets, and are then sampled in one loop.
  // The offsets of up to kSpanBlocks blocks of a row are found first and then sampled in one go.
  constexpr int kSpanBlocks = 16;
  constexpr int kSpan = kSpanBlocks * kBlockWidth;
  std::array<int32_t, kSpan> offsets;  // -1: outside the source
  constexpr size_t kMaxShared = 4;
  std::array<const uchar*, kMaxShared> sources;
  std::array<uchar*, kMaxShared> outputs;
  for (int y = 0; y < dstSize.height; ++y) {
    for (int s0 = 0; s0 < dstSize.width; s0 += kSpan) {
      const int spanWidth = std::min(kSpan, dstSize.width - s0);
      for (size_t first = 0; first < pairs.size();) {
        const size_t step = pairs[first].src->step[0];
        size_t shared = 0;
        size_t next = first;
        for (; next < pairs.size() && shared < kMaxShared && pairs[next].src->step[0] == step;
             ++next, ++shared) {
          sources[shared] = pairs[next].src->data;
          outputs[shared] = pairs[next].dst->ptr<uchar>(y) + s0;
        }
        for (int x0 = s0; x0 < s0 + spanWidth; x0 += kBlockWidth) {
          SourceOffsets(m, x0, y, std::min(kBlockWidth, dstSize.width - x0), srcSize.width,
                        srcSize.height, static_cast<int32_t>(step), level, &offsets[x0 - s0]);
        }
        Sample(offsets.data(), spanWidth, std::span(sources.data(), shared),
               std::span(outputs.data(), shared), outside);
        first = next;
      }
    }
  }
  return true;
}

}  // namespace quorvel::internal
