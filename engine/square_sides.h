// Tracing the four sides of the sheet's square as curves: sub-pixel points along the outer edge
// of the thick dark line, between the corners that the locator found. A lens bows the sides, a
// crease kinks them, a curled sheet curves them; the traced points tell the straightening how.
#pragma once

#include <array>

#include <opencv2/core.hpp>

#include "engine/lens_model.h"

namespace quorvel {

// Corners of the square in a picture: top-left, top-right, bottom-right, bottom-left.
using SquareCorners = std::array<cv::Point2f, 4>;

enum class SideTracing {
  kFull,   // a point every 6 pixels, each from three profiles a pixel apart
  kQuick,  // a point every 16 pixels from one profile: enough to tell straight sides from bowed
};

// Traces the outer edge of the square's line on `gray` (the stretched CV_8UC1 frame) from the
// rough `corners` on, into `sides`: top left to right, right top to bottom, bottom left to right,
// left top to bottom. Each chain holds the edge points found every few pixels (outliers left
// out); the corners come back as the crossings of the sides' ends, on the edge. Returns false
// (sides cleared, corners unchanged) when a side shows its line along less than most of it.
// The chains' vectors keep their capacity from call to call.
bool TraceSquareSides(const cv::Mat& gray, SquareCorners& corners, SquareSides& sides,
                      SideTracing tracing = SideTracing::kFull);

// How far the traced sides stray from the straight lines between their corners: the largest
// distance in picture pixels over all four sides (after evening out single points' noise). With
// `lens`, the same for the sides and corners that an ideal camera would show through it.
double SidesBow(const SquareCorners& corners, const SquareSides& sides,
                const LensModel* lens = nullptr);

}  // namespace quorvel
