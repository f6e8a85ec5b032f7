// The traced sides of a sheet's square as a camera with a known lens would show them, for the lens
// estimate's tests and benchmark: the four straight sides of a quadrilateral laid out in ideal
// picture coordinates, sampled as chains and sent through a lens.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

#include "engine/lens_model.h"

namespace quorvel::synthetic {

// Where the square lies in the ideal picture: a width x height rectangle about its centre, turned
// by `turn` degrees (clockwise on screen), its top side shortened by the factor 1 - keystone
// about the side's middle, as a camera tilted towards the bottom of the sheet shows it.
struct SquarePose {
  cv::Point2d centre{319.5, 239.5};
  double width = 420.0;
  double height = 320.0;
  double turn = 0.0;
  double keystone = 0.0;
};

// The corners: top-left, top-right, bottom-right, bottom-left.
std::array<cv::Point2d, 4> SquareCorners(const SquarePose& pose);

// Points along each side every `spacing` pixels, in order, leaving out `cornerGap` pixels at
// both ends (a tracer does not follow a side into the corner): top, right, bottom, left.
SquareSides IdealSquareSides(const SquarePose& pose, double spacing = 4.0, double cornerGap = 12.0);

// Bends one side in its middle by `degrees`, as a crease across the sheet does: the points of the
// side's second half turn about its middle point.
void KinkSide(SquareSides& sides, int side, double degrees);

// Every point through DistortPoint.
SquareSides ThroughLens(const SquareSides& ideal, const LensModel& lens);

// Every point through OpenCV's lens model (cv::projectPoints): focal length `focal` pixels, the
// principal point `principalOffset` pixels from the picture's centre, coefficients k1, k2, p1, p2
// (and k3).
SquareSides ThroughOpenCvLens(const SquareSides& ideal, cv::Size picture, double focal,
                              const cv::Vec<double, 5>& distCoeffs,
                              cv::Point2d principalOffset = {});

// Adds Gaussian noise of `sigma` pixels to both coordinates of every point (a tracer's jitter).
void AddTracingNoise(SquareSides& sides, double sigma, uint32_t seed);

// True when every point lies at least `margin` pixels inside a picture of this size.
bool InsidePicture(const SquareSides& sides, cv::Size picture, double margin);

}  // namespace quorvel::synthetic
