// Explicit calibration of a camera's lens from pictures of a printed chessboard, for the lenses
// that the plumb-line estimate cannot follow closely enough (the widest webcams, whose bowing turns
// back towards the corners): OpenCV's calib3d finds the board's inner corners and fits its camera
// model to them, and the division model that the straightening uses is fitted to that.
#pragma once

#include <span>

#include <opencv2/core.hpp>

#include "engine/lens_model.h"

namespace quorvel {

// Pictures in which the board must be found for a calibration.
inline constexpr int kMinCalibrationViews = 3;

struct ChessboardCalibration {
  bool ok = false;                // enough views, and calib3d's fit converged
  int viewsFound = 0;             // pictures in which the whole board was found
  double reprojectionRms = 0.0;   // pixels, cv::calibrateCamera's
  cv::Matx33d cameraMatrix;       // OpenCV's camera model as fitted
  cv::Vec<double, 5> distCoeffs;  // k1, k2, p1, p2, k3 (k3 kept at 0)
  // The division model (both terms) that straightens what calib3d's model bends, centre and
  // norm from the picture, and the bowing it leaves (DivisionLensFromOpenCv), pixels.
  LensModel lens;
  double lensBowing = 0.0;
  // The same lens in OpenCV's radial form (PolynomialLensFromOpenCv): calib3d's own k1 and k2
  // about its principal point, which a wide-angle lens needs where two division terms leave
  // pixels.
  LensModel radialLens;
};

// Calibrates from gray pictures (CV_8UC1, all of one size) of a chessboard with `innerCorners`
// inner corners (columns x rows, as cv::findChessboardCorners counts them). Pictures in which the
// board is not found whole are left out.
ChessboardCalibration CalibrateWithChessboard(std::span<const cv::Mat> views,
                                              cv::Size innerCorners);

// The ideal radius (in units of the focal length) out to which OpenCV's radial terms (k1, k2, k3
// of `distCoeffs`) keep growing; beyond it the model folds the picture over. At most 4.
double OpenCvFoldRadius(const cv::Vec<double, 5>& distCoeffs);

// The ideal radius that OpenCV's radial terms (k1, k2, k3 of `distCoeffs`) show at distorted
// radius `shown`, both in units of the focal length: Newton steps on the polynomial, which stay
// exact out to the picture's corners where cv::undistortPoints' fixed-point steps stall on a strong
// barrel. Beyond the radius where the polynomial stops growing, that radius.
double OpenCvIdealRadius(const cv::Vec<double, 5>& distCoeffs, double shown);

// The division model (lambda and lambda2, centre in the middle of the picture) that straightens
// best what OpenCV's model with these radial terms bends (tangential terms and the principal
// point's offset left aside): the plumb-line estimate on a grid of lines straight in the ideal
// picture, as that model shows them, across the picture. `bowing`, when given, receives the
// largest distance from its line of a grid line's point that the division model leaves, pixels.
LensModel DivisionLensFromOpenCv(const cv::Matx33d& cameraMatrix,
                                 const cv::Vec<double, 5>& distCoeffs, cv::Size picture,
                                 double* bowing = nullptr);

// OpenCV's model with these terms as the lens model's polynomial form: k1 and k2 rescaled from the
// focal length (the mean of fx and fy) to the picture's half diagonal, the centre at the principal
// point (tangential terms and k3 left aside).
LensModel PolynomialLensFromOpenCv(const cv::Matx33d& cameraMatrix,
                                   const cv::Vec<double, 5>& distCoeffs, cv::Size picture);

}  // namespace quorvel
