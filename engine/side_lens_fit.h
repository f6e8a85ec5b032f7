// The lens bowing that one picture's traced square shows: the division model whose undistortion
// makes the four sides straightest (one term; both terms for a strong barrel or pincushion, and
// the distortion centre as well for a wide-angle lens). A pass that knows
// no lens for its camera straightens through this one, so that the sheet's interior follows the
// lens as its sides do; the straightening along the sides takes care of what the lens leaves.
#pragma once

#include <opencv2/core.hpp>

#include "engine/lens_model.h"
#include "engine/square_sides.h"

namespace quorvel {

// Fits the lens (lambda within -0.8 .. 0.4) for a picture of `picture` size into lens. Returns true
// when the fitted lens straightens the sides clearly better than the ideal camera does (lens is
// then that model), false otherwise (lens is then the ideal one).
bool FitLensToSides(const SquareCorners& corners, const SquareSides& sides, cv::Size picture,
                    LensModel& lens);

}  // namespace quorvel
