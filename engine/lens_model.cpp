#include "engine/lens_model.h"

#include <cmath>

namespace quorvel {

LensModel IdealLens(cv::Size picture) {
  LensModel lens;
  lens.centre = {(picture.width - 1) / 2.0, (picture.height - 1) / 2.0};
  lens.norm = std::max(1.0, std::hypot(picture.width, picture.height) / 2.0);
  return lens;
}

cv::Point2d UndistortPoint(const LensModel& lens, cv::Point2d distorted) {
  const cv::Point2d d = (distorted - lens.centre) / lens.norm;
  const double scale = 1.0 / (1.0 + lens.lambda * (d.x * d.x + d.y * d.y));
  return lens.centre + d * (scale * lens.norm);
}

cv::Point2d DistortPoint(const LensModel& lens, cv::Point2d ideal) {
  const cv::Point2d u = (ideal - lens.centre) / lens.norm;
  const double ru = std::hypot(u.x, u.y);
  if (lens.lambda == 0.0 || ru == 0.0) return ideal;
  // ru = rd / (1 + lambda rd^2)  <=>  lambda ru rd^2 - rd + ru = 0; the root that tends to ru as
  // lambda tends to 0, written so that it loses no digits for small lambda.
  const double disc = 1.0 - 4.0 * lens.lambda * ru * ru;
  const double rd =
      disc <= 0.0 ? 1.0 / (2.0 * lens.lambda * ru) : 2.0 * ru / (1.0 + std::sqrt(disc));
  return lens.centre + u * (rd / ru * lens.norm);
}

}  // namespace quorvel
