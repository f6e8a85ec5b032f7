// Radial lens distortion of a webcam, in the one-parameter division model: a picture point at
// distance r from the distortion centre shows what an ideal pinhole camera would show at
// r / (1 + lambda r^2), radii measured in units of `norm` pixels. One parameter follows the bowing
// of the usual webcam lenses closely (barrel distortion: lambda < 0) and has a closed-form inverse.
#pragma once

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace quorvel {

struct LensModel {
  double lambda = 0.0;  // per squared normalised radius; 0: an ideal pinhole camera
  cv::Point2d centre;   // distortion centre in picture pixels
  double norm = 1.0;    // pixels per unit radius (half the picture's diagonal)
  bool IsIdeal() const { return lambda == 0.0; }
};

// The model with no distortion for pictures of this size: centre in the middle, norm half the
// diagonal. The centre is the same in a picture turned by 180 degrees.
LensModel IdealLens(cv::Size picture);

// Where an ideal pinhole camera would show what this lens shows at `distorted`.
cv::Point2d UndistortPoint(const LensModel& lens, cv::Point2d distorted);

// Where this lens shows what an ideal camera shows at `ideal`; the inverse of UndistortPoint.
// Points beyond the radius the model can reach (only for lambda > 0) come back on that radius.
cv::Point2d DistortPoint(const LensModel& lens, cv::Point2d ideal);

// Points traced along one side of the sheet's square, in picture pixels, in order along it:
// a straight line on paper, so its bowing in the picture tells the lens (and the paper's bends).
using EdgeChain = std::vector<cv::Point2f>;

// The four sides of the square as traced in the picture: top, right, bottom, left.
using SquareSides = std::array<EdgeChain, 4>;

}  // namespace quorvel
