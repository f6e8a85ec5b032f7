// The desk around the sheet for the photo simulator: a textured desk top with things lying on
// it, and the teacher's arm laying a sheet down. Pictures are BGR CV_8UC3 in display values.
#pragma once

#include <opencv2/core.hpp>

namespace quorvel::sim {

// A desk top of `size` with `clutter` objects (books, pens, a cable, printed paper, a cup).
cv::Mat DrawDesk(cv::Size size, int clutter, cv::RNG& rng);

// An arm from the bottom edge of the upright view (the teacher's side) reaching up to `reach`
// times the picture's height.
void DrawArm(cv::Mat& scene, double reach, cv::RNG& rng);

}  // namespace quorvel::sim
