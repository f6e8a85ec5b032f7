#include "simulator/paper_surface.h"

#include <algorithm>
#include <cmath>

namespace quorvel::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kReachMm = 800.0;  // the tables run this far either side of the origin's line
constexpr double kStepMm = 0.05;
constexpr int kHalf = static_cast<int>(kReachMm / kStepMm);

// |q| with its corner rounded over about `round`.
double SoftAbs(double q, double round) {
  return std::sqrt(q * q + round * round) - round;
}

}  // namespace

PaperSurface::PaperSurface(const PaperShape& shape, double pageWidthMm, double pageHeightMm) {
  flat_ = shape.kind == PaperKind::kFlat ||
          (shape.kind == PaperKind::kCrease && shape.creaseDeg == 0.0) ||
          (shape.kind == PaperKind::kBow && shape.liftMm == 0.0);
  if (flat_) return;
  origin_ = shape.originMm;
  const double bearing = shape.lightBearingDeg * kPi / 180.0;
  const double elevation = shape.lightElevationDeg * kPi / 180.0;
  light_ = {std::cos(elevation) * std::cos(bearing), std::cos(elevation) * std::sin(bearing),
            std::sin(elevation)};
  const double a = shape.directionDeg * kPi / 180.0;
  along_ = {std::cos(a), std::sin(a)};
  across_ = {-along_.y, along_.x};
  double reach = 0.0;  // of the page's corners along the direction
  for (const cv::Point2d c :
       {cv::Point2d(0, 0), cv::Point2d(pageWidthMm, 0), cv::Point2d(pageWidthMm, pageHeightMm),
        cv::Point2d(0, pageHeightMm)}) {
    reach = std::max(reach, std::abs((c - origin_).dot(along_)));
  }
  const double crease = shape.creaseDeg * kPi / 180.0;
  const double risePlus = std::tan(crease * shape.creaseShare);
  const double riseMinus = std::tan(crease * (1.0 - shape.creaseShare));
  const auto height = [&](double q) {
    if (shape.kind == PaperKind::kBow) return shape.liftMm * (q / reach) * (q / reach);
    return (q >= 0.0 ? risePlus : riseMinus) * SoftAbs(q, shape.roundMm);
  };
  height_.resize(2 * kHalf + 1);
  arc_.resize(2 * kHalf + 1);
  for (int i = 0; i <= 2 * kHalf; ++i) height_[i] = height((i - kHalf) * kStepMm);
  // Arc length by the chords between the table's points, from the origin's line outwards.
  arc_[kHalf] = 0.0;
  for (int i = kHalf + 1; i <= 2 * kHalf; ++i) {
    arc_[i] = arc_[i - 1] + std::hypot(kStepMm, height_[i] - height_[i - 1]);
  }
  for (int i = kHalf - 1; i >= 0; --i) {
    arc_[i] = arc_[i + 1] - std::hypot(kStepMm, height_[i + 1] - height_[i]);
  }
}

double PaperSurface::Height(double q) const {
  const double f = std::clamp(q / kStepMm + kHalf, 0.0, 2.0 * kHalf - 1e-9);
  const int i = static_cast<int>(f);
  return height_[i] + (f - i) * (height_[i + 1] - height_[i]);
}

double PaperSurface::Arc(double q) const {
  const double f = std::clamp(q / kStepMm + kHalf, 0.0, 2.0 * kHalf - 1e-9);
  const int i = static_cast<int>(f);
  return arc_[i] + (f - i) * (arc_[i + 1] - arc_[i]);
}

double PaperSurface::Across(double s) const {
  const auto it = std::upper_bound(arc_.begin(), arc_.end(), s);
  const int i = std::clamp(static_cast<int>(it - arc_.begin()) - 1, 0, 2 * kHalf - 1);
  const double t = (s - arc_[i]) / (arc_[i + 1] - arc_[i]);
  return (i - kHalf + t) * kStepMm;
}

cv::Point3d PaperSurface::Lift(cv::Point2d pageMm) const {
  if (flat_) return {pageMm.x, pageMm.y, 0.0};
  const cv::Point2d d = pageMm - origin_;
  const double q = Across(d.dot(along_));
  const cv::Point2d desk = origin_ + q * along_ + d.dot(across_) * across_;
  return {desk.x, desk.y, Height(q)};
}

double PaperSurface::HeightAt(cv::Point2d deskMm) const {
  return flat_ ? 0.0 : Height((deskMm - origin_).dot(along_));
}

cv::Point2d PaperSurface::PageAt(cv::Point2d deskMm) const {
  if (flat_) return deskMm;
  const cv::Point2d d = deskMm - origin_;
  return origin_ + Arc(d.dot(along_)) * along_ + d.dot(across_) * across_;
}

double PaperSurface::LightAt(cv::Point2d deskMm) const {
  if (flat_) return 1.0;
  const double q = (deskMm - origin_).dot(along_);
  const double slope = (Height(q + kStepMm) - Height(q - kStepMm)) / (2.0 * kStepMm);
  const cv::Vec3d normal = cv::normalize(cv::Vec3d(-slope * along_.x, -slope * along_.y, 1.0));
  return std::max(0.0, normal.dot(light_)) / light_[2];
}

}  // namespace quorvel::sim
