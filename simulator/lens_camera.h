// The webcam's lens for the photo simulator, in OpenCV's camera model (radial k1, k2, k3 and
// tangential p1, p2 on normalised coordinates, then fx, fy, cx, cy), so that published
// calibrations of real webcams can be put in as they were measured. The simulator's frames are
// drawn in the upright view and turned by 180 degrees at the end; a lens is given as the camera
// sees (in the delivered frame), and UprightLens turns it into the upright view.
#pragma once

#include <opencv2/core.hpp>

#include "template/frame_size.h"

namespace quorvel::sim {

// OpenCV's distortion coefficients, in OpenCV's order.
struct LensDistortion {
  double k1 = 0.0;
  double k2 = 0.0;
  double p1 = 0.0;
  double p2 = 0.0;
  double k3 = 0.0;
};

// A camera whose lens bends the picture. With `on` false the simulator keeps its pinhole
// homography renderer; with it true the frame is drawn by following each pixel's ray back to
// the paper (and the paper may then be creased or bowed, see PaperShape).
struct LensCamera {
  bool on = false;
  double focalYPx = 0.0;  // fy; 0: the same as PhotoConditions::focalPx (fx)
  // The principal point in the delivered frame; the default is the middle the pinhole renderer
  // uses, (320, 240) in the upright view.
  cv::Point2d principalPx{kFrameWidth / 2.0 - 1.0, kFrameHeight / 2.0 - 1.0};
  LensDistortion distortion;
};

// The focal length in pixels of a camera that sees `horizontalDeg` across the frame's width.
double FocalForFieldOfView(double horizontalDeg);

// The lens as it acts in the upright view: the principal point mirrored through the frame's
// middle, and the tangential terms of opposite sign (the radial ones are even under the turn).
struct UprightLens {
  double fx = 0.0;
  double fy = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  LensDistortion d;
};
UprightLens MakeUprightLens(const LensCamera& lens, double focalPx);

// OpenCV's distortion of a point in normalised (x / z, y / z) coordinates.
cv::Point2d Distort(const LensDistortion& d, cv::Point2d normalised);

// The five coefficients as OpenCV's functions take them (CV_64F).
cv::Mat DistortionCoefficients(const LensDistortion& d);

}  // namespace quorvel::sim
