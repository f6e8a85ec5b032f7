// The sheet lying in front of the lens camera in three dimensions: where a page point lands in
// the frame (through the paper's shape, the camera's pose and the lens), and which page point a
// frame pixel's ray meets. The photo simulator draws lens frames with it; the tests hold it
// against OpenCV's projectPoints.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"
#include "simulator/lens_camera.h"
#include "simulator/paper_surface.h"
#include "simulator/photo_simulator.h"

namespace quorvel::sim {

class SheetInSpace {
 public:
  // The sheet as `conditions` place it: the square's centre straight below the camera's axis at
  // the distance that makes the square squareWidthPx wide, turned on the desk by rotationDeg,
  // the camera tilted by tiltDeg, and the whole sheet moved across the desk (not the picture
  // shifted) so that the square's centre shows offsetPx from the principal point.
  SheetInSpace(const sheet::SheetLayout& layout, const PhotoConditions& conditions);

  // A page point (millimetres) in camera coordinates of the upright view (x right, y down, z
  // along the axis; millimetres).
  cv::Point3d CameraPoint(cv::Point2d pageMm) const;
  // A page point in the upright frame, through the lens (frame pixels, centres at whole numbers).
  cv::Point2d FramePoint(cv::Point2d pageMm) const;
  // The page point the ray through undistorted normalised coordinates meets; none when the ray
  // runs away from the desk. `light`, when given, gets the light the paper catches there
  // against flat paper's (PaperSurface::LightAt).
  std::optional<cv::Point2d> PageOnRay(cv::Point2d normalised, double* light = nullptr) const;
  bool FlatPaper() const { return surface_.Flat(); }

  const UprightLens& Lens() const { return lens_; }

 private:
  PaperSurface surface_;
  UprightLens lens_;
  cv::Point2d centreMm_;
  double distance_ = 0.0;
  double cosTilt_ = 1.0, sinTilt_ = 0.0, cosTurn_ = 1.0, sinTurn_ = 0.0;
  cv::Point2d shift_;  // the sheet's move across, in camera millimetres
};

// True when the conditions ask for the lens camera (a lens or a paper that is not flat).
bool InSpace(const PhotoConditions& conditions);

// The undistorted normalised point that the lens bends to `distorted` (the inverse of Distort);
// none where the model has no inverse (past where a strong lens's polynomial turns back).
std::optional<cv::Point2d> Undistort(const LensDistortion& d, cv::Point2d distorted);

// Per pixel of a picture `scale` times the frame's size, the undistorted normalised coordinates
// of its ray (CV_64FC2; pixel centres at whole numbers of the frame).
cv::Mat PixelRays(const UprightLens& lens, int scale);

}  // namespace quorvel::sim
