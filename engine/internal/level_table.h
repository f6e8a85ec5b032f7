// Replacing every level of a gray picture through a table of 256 levels: what cv::LUT does, with
// AVX-512 byte permutes where the processor has them (sixty-four pixels in five instructions),
// else AVX2 byte shuffles and blends (thirty-two pixels in some forty).
#pragma once

#include <array>

#include <opencv2/core.hpp>

#include "engine/simd_level.h"

namespace quorvel::internal {

using LevelTable = std::array<uchar, 256>;

// gray(x, y) = table[gray(x, y)] for every pixel of a CV_8UC1 picture, in place. limit caps the
// vector instructions used (the results are the same; tests compare every level).
void ApplyLevelTable(cv::Mat& gray, const LevelTable& table, SimdLevel limit = SimdLevel::kAvx512);

}  // namespace quorvel::internal
