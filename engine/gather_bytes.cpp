#include "engine/internal/gather_bytes.h"

#include <cstring>

namespace quorvel::internal {

namespace {

// Eight pixels of each output gathered into a word and stored at once: byte stores between the
// loads had cost twice the time (the processor cannot tell they do not alias the sources).
// AVX2 gathers were measured slower than this on AMD Zen 3.
template <bool kZeroOutside>
void Gather(const int32_t* __restrict offsets, int n, const uchar* __restrict src0,
            const uchar* __restrict src1, uchar* __restrict out0, uchar* __restrict out1) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word0 = 0;
    uint64_t word1 = 0;
    uint64_t taken = 0;  // the bytes read from the sources
    for (int k = 0; k < 8; ++k) {
      const int32_t at = offsets[i + k];
      const int shift = 8 * k;
      word0 |= uint64_t{at >= 0 ? src0[at] : uchar{0}} << shift;
      word1 |= uint64_t{at >= 0 ? src1[at] : uchar{0}} << shift;
      taken |= uint64_t{at >= 0 ? uchar{0xFF} : uchar{0}} << shift;
    }
    if (!kZeroOutside && taken != ~uint64_t{0}) {
      uint64_t old0 = 0;
      uint64_t old1 = 0;
      std::memcpy(&old0, out0 + i, sizeof old0);
      std::memcpy(&old1, out1 + i, sizeof old1);
      word0 |= old0 & ~taken;
      word1 |= old1 & ~taken;
    }
    std::memcpy(out0 + i, &word0, sizeof word0);
    std::memcpy(out1 + i, &word1, sizeof word1);
  }
  for (; i < n; ++i) {
    const int32_t at = offsets[i];
    if (at >= 0) {
      out0[i] = src0[at];
      out1[i] = src1[at];
    } else if (kZeroOutside) {
      out0[i] = 0;
      out1[i] = 0;
    }
  }
}

}  // namespace

void GatherBytes(const int32_t* offsets, int n, const uchar* src0, const uchar* src1, uchar* out0,
                 uchar* out1, bool zeroOutside) {
  if (zeroOutside) {
    Gather<true>(offsets, n, src0, src1, out0, out1);
  } else {
    Gather<false>(offsets, n, src0, src1, out0, out1);
  }
}

}  // namespace quorvel::internal
