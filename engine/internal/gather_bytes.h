// Sampling two pictures that share a row step at one list of source offsets: the last step of the
// engine's warps, where every straightened pixel is read from the frame.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace quorvel::internal {

// out0[i] = src0[offsets[i]] and out1[i] = src1[offsets[i]] for i = 0 .. n - 1; where offsets[i]
// is -1 (outside the source) both outputs get 0 with zeroOutside, else keep their value. Offsets
// are either -1 or lie inside both sources; the outputs share no byte with the sources.
void GatherBytes(const int32_t* offsets, int n, const uchar* src0, const uchar* src1, uchar* out0,
                 uchar* out1, bool zeroOutside);

}  // namespace quorvel::internal
