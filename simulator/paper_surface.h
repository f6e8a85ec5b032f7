// The printed sheet as a surface over the desk for the photo simulator: flat, creased along a
// straight fold, or bowed along one direction. Both shapes bend the paper along one direction
// only, as paper bends, so a line across the bend keeps its length on the page: a point's page
// millimetres are its arc length along the surface, not where it lies above the desk.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"

namespace quorvel::sim {

enum class PaperKind { kFlat, kCrease, kBow };

// The shape, in page millimetres. The profile runs along the direction `directionDeg` (0: the
// page's x axis, 90: its y axis) through `originMm`, which stays on the desk.
struct PaperShape {
  PaperKind kind = PaperKind::kFlat;
  cv::Point2d originMm;
  double directionDeg = 0.0;
  // Crease: the fold line runs through the origin across the direction; the two halves rise from
  // it in a V whose planes meet at 180 - creaseDeg degrees, rounded over about roundMm.
  double creaseDeg = 0.0;
  double creaseShare = 0.5;  // the share of creaseDeg the half the direction points to rises by
  double roundMm = 3.0;
  // Bow: the height grows with the square of the distance from the origin's line and reaches
  // liftMm at the page's farthest corner along the direction.
  double liftMm = 0.0;
  // The lamp's direction, for the light a bent sheet's parts catch: its bearing on the page (0:
  // along the page's x axis) and its height above the desk.
  double lightBearingDeg = 90.0;
  double lightElevationDeg = 60.0;
};

class PaperSurface {
 public:
  PaperSurface(const PaperShape& shape, double pageWidthMm, double pageHeightMm);

  bool Flat() const { return flat_; }
  // The desk point under a page point, with the paper's height above it (z, millimetres).
  cv::Point3d Lift(cv::Point2d pageMm) const;
  // The paper's height above a desk point.
  double HeightAt(cv::Point2d deskMm) const;
  // The page point that lies over a desk point.
  cv::Point2d PageAt(cv::Point2d deskMm) const;
  // The light the paper over a desk point catches from the lamp against flat paper's (Lambert's
  // cosine law); 1 for flat paper.
  double LightAt(cv::Point2d deskMm) const;

 private:
  double Height(double q) const;  // along the profile, from the tables
  double Arc(double q) const;     // arc length from the origin's line to q
  double Across(double s) const;  // the inverse of Arc

  bool flat_ = true;
  cv::Point2d origin_;
  cv::Point2d along_{1.0, 0.0};
  cv::Point2d across_{0.0, 1.0};
  cv::Vec3d light_{0.0, 0.0, 1.0};  // towards the lamp, in page axes with z up
  std::vector<double> height_;
  std::vector<double> arc_;
};

}  // namespace quorvel::sim
