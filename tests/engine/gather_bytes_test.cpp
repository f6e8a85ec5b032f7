// The warps' last step: both outputs read at each offset, eight pixels to a word and the rest one
// by one, with the pixels from outside cleared or kept.
#include "engine/internal/gather_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quorvel {
namespace {

TEST(GatherBytes, ReadsBothSourcesAtEveryOffsetAndTreatsOutsideAsAsked) {
  std::mt19937 rng(21);
  std::vector<uchar> src0(300), src1(300);
  for (size_t i = 0; i < src0.size(); ++i) {
    src0[i] = static_cast<uchar>(rng());
    src1[i] = static_cast<uchar>(rng());
  }
  // Lengths around the word of eight; runs of offsets outside the source, single ones, none.
  for (int n = 0; n <= 35; ++n) {
    for (const int outsideEvery : {0, 1, 2, 3, 7}) {
      std::vector<int32_t> offsets(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const bool outside = outsideEvery > 0 && (i % (outsideEvery + 1) == 0 || outsideEvery == 1);
        offsets[i] = outside ? -1 : static_cast<int32_t>(rng() % src0.size());
      }
      for (const bool zeroOutside : {true, false}) {
        std::vector<uchar> out0(static_cast<size_t>(n), 17), out1(static_cast<size_t>(n), 71);
        internal::GatherBytes(offsets.data(), n, src0.data(), src1.data(), out0.data(), out1.data(),
                              zeroOutside);
        for (int i = 0; i < n; ++i) {
          const bool inside = offsets[i] >= 0;
          const uchar kept0 = zeroOutside ? 0 : 17, kept1 = zeroOutside ? 0 : 71;
          ASSERT_EQ(out0[i], inside ? src0[offsets[i]] : kept0) << n << " " << i;
          ASSERT_EQ(out1[i], inside ? src1[offsets[i]] : kept1) << n << " " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
