// The levels of vector instructions that tests of the engine's own pixel loops run through
// (levels the processor lacks run the next lower one), and their names for test names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/simd_level.h"

namespace quorvel {

inline auto AllSimdLevels() {
  return ::testing::Values(quorvel::SimdLevel::kPlain, quorvel::SimdLevel::kAvx2,
                           quorvel::SimdLevel::kAvx512);
}

inline std::string SimdLevelName(const ::testing::TestParamInfo<quorvel::SimdLevel>& info) {
  switch (info.param) {
    case quorvel::SimdLevel::kPlain:
      return "Plain";
    case quorvel::SimdLevel::kAvx2:
      return "Avx2";
    case quorvel::SimdLevel::kAvx512:
      return "Avx512";
  }
  return "Unknown";
}

}  // namespace quorvel
