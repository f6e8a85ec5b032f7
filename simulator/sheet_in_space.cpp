#include "simulator/sheet_in_space.h"

#include <cmath>

namespace quorvel::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRayIterations = 12;  // fixed-point steps on the paper's height

}  // namespace

bool InSpace(const PhotoConditions& c) {
  return c.lens.on || c.paper.kind != PaperKind::kFlat;
}

SheetInSpace::SheetInSpace(const sheet::SheetLayout& layout, const PhotoConditions& c)
    : surface_(c.paper, layout.pageWidth, layout.pageHeight),
      lens_(MakeUprightLens(c.lens, c.focalPx)),
      centreMm_(layout.square.CenterX(), layout.square.CenterY()),
      distance_(c.focalPx * layout.square.w / c.squareWidthPx),
      cosTilt_(std::cos(c.tiltDeg * kPi / 180.0)),
      sinTilt_(std::sin(c.tiltDeg * kPi / 180.0)),
      cosTurn_(std::cos(c.rotationDeg * kPi / 180.0)),
      sinTurn_(std::sin(c.rotationDeg * kPi / 180.0)) {
  // The offset is meant in the frame, where the ideal camera shifts the picture; here the
  // centre's ray must pass through it, so the sheet moves by the offset times depth over focus.
  shift_ = {c.offsetPx.x * distance_ / lens_.fx, c.offsetPx.y * distance_ / lens_.fy};
  shift_ += cv::Point2d((kFrameWidth / 2.0 - lens_.cx) * distance_ / lens_.fx,
                        (kFrameHeight / 2.0 - lens_.cy) * distance_ / lens_.fy);
}

cv::Point3d SheetInSpace::CameraPoint(cv::Point2d pageMm) const {
  const cv::Point3d lifted = surface_.Lift(pageMm);
  const double x = lifted.x - centreMm_.x;
  const double y = lifted.y - centreMm_.y;
  const double xt = x * cosTurn_ - y * sinTurn_;
  const double yt = x * sinTurn_ + y * cosTurn_;
  // Tilting about the horizontal axis brings the sheet's top (y < 0) nearer to the camera; the
  // paper's height points towards the camera.
  return {xt + shift_.x, yt * cosTilt_ + lifted.z * sinTilt_ + shift_.y,
          distance_ + yt * sinTilt_ - lifted.z * cosTilt_};
}

cv::Point2d SheetInSpace::FramePoint(cv::Point2d pageMm) const {
  const cv::Point3d p = CameraPoint(pageMm);
  const cv::Point2d d = Distort(lens_.d, {p.x / p.z, p.y / p.z});
  return {lens_.fx * d.x + lens_.cx, lens_.fy * d.y + lens_.cy};
}

std::optional<cv::Point2d> SheetInSpace::PageOnRay(cv::Point2d n, double* light) const {
  // The ray t * (n.x, n.y, 1) meets the surface at height h where, in the sheet's own axes,
  // h = (t n.y - shift.y) sin(tilt) - (t - distance) cos(tilt).
  const double denominator = n.y * sinTilt_ - cosTilt_;
  if (denominator >= 0.0) return std::nullopt;
  cv::Point2d desk;
  double h = 0.0;
  for (int i = 0; i < kRayIterations; ++i) {
    const double t = (h + shift_.y * sinTilt_ - distance_ * cosTilt_) / denominator;
    if (t <= 0.0) return std::nullopt;
    const double xt = t * n.x - shift_.x;
    const double yt = (t * n.y - shift_.y) * cosTilt_ + (t - distance_) * sinTilt_;
    desk = {centreMm_.x + xt * cosTurn_ + yt * sinTurn_,
            centreMm_.y - xt * sinTurn_ + yt * cosTurn_};
    if (surface_.Flat()) break;
    const double next = surface_.HeightAt(desk);
    if (std::abs(next - h) < 1e-6) break;
    h = next;
  }
  if (light) *light = surface_.LightAt(desk);
  return surface_.PageAt(desk);
}

std::optional<cv::Point2d> Undistort(const LensDistortion& d, cv::Point2d distorted) {
  // Newton's method on the distortion, from the distorted point itself: the radial polynomial of
  // a real lens rises steadily over its picture, and a few steps reach 1e-12.
  cv::Point2d p = distorted;
  for (int i = 0; i < 30; ++i) {
    const cv::Point2d f = Distort(d, p) - distorted;
    if (f.x * f.x + f.y * f.y < 1e-24) return p;
    const double r2 = p.x * p.x + p.y * p.y;
    const double radial = 1.0 + r2 * (d.k1 + r2 * (d.k2 + r2 * d.k3));
    const double slope = d.k1 + r2 * (2.0 * d.k2 + 3.0 * r2 * d.k3);  // d radial / d r2
    const double xx = radial + 2.0 * p.x * p.x * slope + 2.0 * d.p1 * p.y + 6.0 * d.p2 * p.x;
    const double xy = 2.0 * p.x * p.y * slope + 2.0 * d.p1 * p.x + 2.0 * d.p2 * p.y;
    const double yy = radial + 2.0 * p.y * p.y * slope + 6.0 * d.p1 * p.y + 2.0 * d.p2 * p.x;
    const double det = xx * yy - xy * xy;
    if (std::abs(det) < 1e-12) return std::nullopt;
    p -= cv::Point2d((yy * f.x - xy * f.y) / det, (xx * f.y - xy * f.x) / det);
  }
  const cv::Point2d f = Distort(d, p) - distorted;
  if (f.x * f.x + f.y * f.y < 1e-16) return p;
  return std::nullopt;
}

cv::Mat PixelRays(const UprightLens& lens, int scale) {
  const int w = kFrameWidth * scale;
  const int h = kFrameHeight * scale;
  cv::Mat rays(h, w, CV_64FC2);
  for (int y = 0; y < h; ++y) {
    cv::Vec2d* row = rays.ptr<cv::Vec2d>(y);
    for (int x = 0; x < w; ++x) {
      const cv::Point2d distorted(((x + 0.5) / scale - 0.5 - lens.cx) / lens.fx,
                                  ((y + 0.5) / scale - 0.5 - lens.cy) / lens.fy);
      const std::optional<cv::Point2d> ray = Undistort(lens.d, distorted);
      // A pixel no ray reaches (beyond where the lens model turns back) looks far out.
      row[x] = ray ? cv::Vec2d(ray->x, ray->y) : cv::Vec2d(1e3, 1e3);
    }
  }
  return rays;
}

}  // namespace quorvel::sim
