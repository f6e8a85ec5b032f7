// The contrast stretch over a range of levels found beforehand (the frame pipeline finds it while
// turning the frame, so that the stretch reads the picture only once).
#pragma once

#include <opencv2/core.hpp>

#include "engine/internal/turn_around.h"
#include "engine/simd_level.h"

namespace quorvel::internal {

// StretchContrast with min and max given: range must be the picture's darkest and brightest
// level. limit caps the vector instructions used (the results are the same).
int StretchContrastOver(cv::Mat& gray, GrayRange range, SimdLevel limit = SimdLevel::kAvx512);

}  // namespace quorvel::internal
