// Which vector instructions the engine's own pixel loops may use on this processor. Every path
// gives the same pixels; tests run each level and compare.
#pragma once

namespace quorvel {

// kAvx512 stands for AVX-512 F, VL, BW and VBMI together (byte permutes for table lookups).
enum class SimdLevel { kPlain = 0, kAvx2 = 1, kAvx512 = 2 };

// The highest level this processor runs (kPlain on processors other than x86).
SimdLevel BestSimdLevel();

// The level to run with: the lower of `limit` and what the processor runs.
inline SimdLevel UsableSimdLevel(SimdLevel limit) {
  const SimdLevel best = BestSimdLevel();
  return static_cast<int>(limit) < static_cast<int>(best) ? limit : best;
}

}  // namespace quorvel
