// The levels of vector instructions that tests of the engine's own pixel loops run through
// (levels the processor lacks run the next lower one), and their names for test names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/internal/simd_level.h"

namespace quorvel {

inline auto AllSimdLevels() {
  return ::testing::Values(internal::SimdLevel::kPlain, internal::SimdLevel::kAvx2,
                           internal::SimdLevel::kAvx512);
}

inline std::string SimdLevelName(const ::testing::TestParamInfo<internal::SimdLevel>& info) {
  switch (info.param) {
    case internal::SimdLevel::kPlain:
      return "Plain";
    case internal::SimdLevel::kAvx2:
      return "Avx2";
    case internal::SimdLevel::kAvx512:
      return "Avx512";
  }
  return "Unknown";
}

}  // namespace quorvel
