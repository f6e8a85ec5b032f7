// Lenses of real 640 x 480 USB webcams as their owners calibrated them with OpenCV (the k1, k2,
// p1, p2, k3 model and fx, fy, cx, cy), for the accuracy program's lens conditions.
#pragma once

#include <vector>

#include "simulator/lens_camera.h"

namespace quorvel::accuracy {

struct PublishedLens {
  const char* name;  // what the table prints
  double fx, fy, cx, cy;
  sim::LensDistortion distortion;
};

// The published calibrations, each cited where it is defined.
const std::vector<PublishedLens>& PublishedLenses();

// The lens camera of a published calibration.
sim::LensCamera CameraOf(const PublishedLens& lens);

// The k2 that real lenses pair with a k1: barrel lenses (k1 < 0) come with a positive k2 of about
// 0.8 k1^2 (the two wide-angle calibrations below: k1 -0.33 with 0.07, -0.51 with 0.20), the mild
// pincushion ones (k1 > 0) with a negative k2 about twice k1 (k1 0.11 to 0.15 with k2 -0.26 to
// -0.56).
double PairedK2(double k1);

}  // namespace quorvel::accuracy
