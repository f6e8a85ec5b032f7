#include "engine/internal/mark_dilation.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <opencv2/imgproc.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/internal/pixel_helpers.h"

namespace quorvel::internal {

namespace {

constexpr int kMaxWords = 64;  // rows of up to 64 * 64 = 4096 pixels take the bit path

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Bit x of words[x / 64] for each non-zero pixel x of the row.
__attribute__((target("avx512f,avx512bw"))) void RowBits(const uchar* row, int w, uint64_t* words) {
  for (int x = 0, k = 0; x < w; x += 64, ++k) {
    const __mmask64 lanes = w - x >= 64 ? ~__mmask64{0} : (__mmask64{1} << (w - x)) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(lanes, row + x);
    words[k] = _mm512_test_epi8_mask(v, v);
  }
}

// Each output row is 255 where the bit rows above, at and below it, or-ed together, have a set
// bit at the column or beside it: three rows of 64-bit words instead of nine pixel reads.
__attribute__((target("avx512f,avx512bw"))) void DilateAvx512(const cv::Mat& raw, cv::Mat& out) {
  const int w = raw.cols;
  const int h = raw.rows;
  const int words = (w + 63) / 64;
  std::array<std::array<uint64_t, kMaxWords>, 3> rows{};  // all 0: the row above the first
  uint64_t* above = rows[0].data();
  uint64_t* middle = rows[1].data();
  uint64_t* below = rows[2].data();
  RowBits(raw.ptr<uchar>(0), w, middle);
  for (int y = 0; y < h; ++y) {
    if (y + 1 < h) {
      RowBits(raw.ptr<uchar>(y + 1), w, below);
    } else {
      std::fill(below, below + words, 0);
    }
    uchar* o = out.ptr<uchar>(y);
    uint64_t previous = 0;
    uint64_t current = above[0] | middle[0] | below[0];
    for (int k = 0; k < words; ++k) {
      const uint64_t next = k + 1 < words ? above[k + 1] | middle[k + 1] | below[k + 1] : 0;
      const uint64_t grown =
          current | (current << 1) | (current >> 1) | (previous >> 63) | (next << 63);
      const __m512i bytes = _mm512_movm_epi8(grown);
      const int x = 64 * k;
      if (w - x >= 64) {
        _mm512_storeu_si512(reinterpret_cast<void*>(o + x), bytes);
      } else {
        alignas(64) uchar tail[64];
        _mm512_store_si512(reinterpret_cast<void*>(tail), bytes);
        std::memcpy(o + x, tail, static_cast<size_t>(w - x));
      }
      previous = current;
      current = next;
    }
    uint64_t* done = above;
    above = middle;
    middle = below;
    below = done;
  }
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void DilateMarks(const cv::Mat& rawMarks, cv::Mat& marks, SimdLevel limit) {
#if defined(__x86_64__) || defined(__i386__)
  if (UsableSimdLevel(limit) == SimdLevel::kAvx512 && IsGray8(rawMarks) &&
      !rawMarks.isSubmatrix() && rawMarks.cols <= 64 * kMaxWords && marks.data != rawMarks.data) {
    marks.create(rawMarks.size(), CV_8UC1);
    DilateAvx512(rawMarks, marks);
    return;
  }
#else
  (void)limit;
#endif
  cv::dilate(rawMarks, marks, cv::Mat());
}

}  // namespace quorvel::internal
