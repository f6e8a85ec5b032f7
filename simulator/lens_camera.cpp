#include "simulator/lens_camera.h"

#include <cmath>

namespace quorvel::sim {

double FocalForFieldOfView(double horizontalDeg) {
  constexpr double kPi = 3.14159265358979323846;
  return (kFrameWidth / 2.0) / std::tan(horizontalDeg * kPi / 360.0);
}

UprightLens MakeUprightLens(const LensCamera& lens, double focalPx) {
  UprightLens u;
  u.fx = focalPx;
  u.fy = lens.focalYPx > 0.0 ? lens.focalYPx : focalPx;
  u.cx = kFrameWidth - 1.0 - lens.principalPx.x;
  u.cy = kFrameHeight - 1.0 - lens.principalPx.y;
  u.d = lens.distortion;
  u.d.p1 = -u.d.p1;
  u.d.p2 = -u.d.p2;
  return u;
}

cv::Point2d Distort(const LensDistortion& d, cv::Point2d p) {
  const double r2 = p.x * p.x + p.y * p.y;
  const double radial = 1.0 + r2 * (d.k1 + r2 * (d.k2 + r2 * d.k3));
  return {p.x * radial + 2.0 * d.p1 * p.x * p.y + d.p2 * (r2 + 2.0 * p.x * p.x),
          p.y * radial + d.p1 * (r2 + 2.0 * p.y * p.y) + 2.0 * d.p2 * p.x * p.y};
}

cv::Mat DistortionCoefficients(const LensDistortion& d) {
  return (cv::Mat_<double>(1, 5) << d.k1, d.k2, d.p1, d.p2, d.k3);
}

}  // namespace quorvel::sim
