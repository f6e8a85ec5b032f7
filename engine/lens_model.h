// Radial lens distortion of a webcam, in the one-parameter division model: a picture point at
// distance r from the distortion centre shows what an ideal pinhole camera would show at
// r / (1 + lambda r^2), radii measured in units of `norm` pixels. One parameter follows the bowing
// of the usual webcam lenses closely (barrel distortion: lambda < 0) and has a closed-form inverse;
// wide-angle lenses, whose bowing turns back towards the corners, take a second term lambda2 r^4.
#pragma once

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace quorvel {

// Which way the two terms bend: the division model above (an ideal radius from the shown one in
// closed form), or OpenCV's radial polynomial, where a point an ideal camera shows at radius r
// shows at r (1 + lambda r^2 + lambda2 r^4) (the shown one from the ideal in closed form; with
// norm the focal length, lambda and lambda2 are calib3d's k1 and k2). Real wide-angle lenses
// follow the polynomial out to a square's corners where two division terms leave pixels.
enum class LensForm { kDivision, kPolynomial };

struct LensModel {
  double lambda = 0.0;   // per squared normalised radius; 0: an ideal pinhole camera
  cv::Point2d centre;    // distortion centre in picture pixels
  double norm = 1.0;     // pixels per unit radius (half the picture's diagonal)
  double lambda2 = 0.0;  // per fourth power of the normalised radius; 0 for the one-term model
  LensForm form = LensForm::kDivision;
  bool IsIdeal() const { return lambda == 0.0 && lambda2 == 0.0; }
};

// The model with no distortion for pictures of this size: centre in the middle, norm half the
// diagonal. The centre is the same in a picture turned by 180 degrees.
LensModel IdealLens(cv::Size picture);

// Where an ideal pinhole camera would show what this lens shows at `distorted`. For the
// polynomial form, by Newton steps; past the radius where the polynomial stops growing (it folds
// the picture over there), that radius.
cv::Point2d UndistortPoint(const LensModel& lens, cv::Point2d distorted);

// The ratio of the ideal radius to the shown one at squared shown radius s (units of norm), as
// UndistortPoint scales a point; NaN for the polynomial form past where it folds over.
double IdealScale(LensForm form, double lambda, double lambda2, double s);

// Where this lens shows what an ideal camera shows at `ideal`; the inverse of UndistortPoint.
// Points beyond the radius the model can reach (only for lambda > 0) come back on that radius.
// With lambda2 the inverse is found by Newton steps from the one-term answer, inside the radius
// up to which the model keeps growing (beyond it, on that radius).
cv::Point2d DistortPoint(const LensModel& lens, cv::Point2d ideal);

// The same lens in OpenCV's rational model (calib3d: x_d = x_u (1 + k1 r^2 + k2 r^4 + k3 r^6) /
// (1 + k4 r^2 + k5 r^4 + k6 r^6)) for cv::initUndistortRectifyMap, cv::undistortPoints and
// cv::projectPoints: focal length `norm` pixels, the principal point at the centre, no tangential
// terms. The rational form follows a strong barrel out to the picture's corners, where the plain
// polynomial misses by pixels. The terms are fitted by least squares over the radii of `picture`;
// maxError is the largest radial difference left there, in pixels.
struct OpenCvLens {
  cv::Matx33d cameraMatrix;
  cv::Vec<double, 8> distCoeffs;  // k1, k2, p1, p2, k3, k4, k5, k6, as OpenCV orders them
  double maxError = 0.0;
};
OpenCvLens ToOpenCvLens(const LensModel& lens, cv::Size picture);

// Maps for cv::remap that straighten a whole picture of this lens (what an ideal camera of the
// same focal length and centre would show), through cv::initUndistortRectifyMap: map1 CV_16SC2 and
// map2 CV_16UC1, the fast fixed-point pair.
void LensUndistortMaps(const LensModel& lens, cv::Size picture, cv::Mat& map1, cv::Mat& map2);

// Points traced along one side of the sheet's square, in picture pixels, in order along it:
// a straight line on paper, so its bowing in the picture tells the lens (and the paper's bends).
using EdgeChain = std::vector<cv::Point2f>;

// The four sides of the square as traced in the picture: top, right, bottom, left.
using SquareSides = std::array<EdgeChain, 4>;

}  // namespace quorvel
