// The dark-mark detector with a cap on the vector instructions it uses, so that tests can run
// every path against the rule (DetectDarkMarks takes the best the processor has).
#pragma once

#include <opencv2/core.hpp>

#include "engine/simd_level.h"

namespace quorvel::internal {

// DetectDarkMarks using at most `limit`; the same marks on every path.
int DetectDarkMarksUpTo(const cv::Mat& gray, cv::Mat& mask, SimdLevel limit);

}  // namespace quorvel::internal
