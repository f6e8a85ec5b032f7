#include "engine/lens_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <opencv2/calib3d.hpp>

namespace quorvel {
namespace {

// The ideal radius that distorted radius rd shows (both in units of norm).
double IdealRadius(const LensModel& lens, double rd) {
  return rd * IdealScale(lens.form, lens.lambda, lens.lambda2, rd * rd);
}

// The polynomial form's shown radius of ideal radius ru, and its slope.
double PolynomialShown(double a, double b, double ru) {
  const double u = ru * ru;
  return ru * (1.0 + u * (a + u * b));
}
double PolynomialSlope(double a, double b, double ru) {
  const double u = ru * ru;
  return 1.0 + u * (3.0 * a + 5.0 * u * b);
}

// The ideal radius up to which the polynomial grows (its first turning point), at most 4.
double PolynomialReach(double a, double b) {
  // 1 + 3 a u + 5 b u^2 = 0, u = ru^2: the least positive root.
  double reach = 16.0;
  if (b == 0.0) {
    if (a < 0.0) reach = std::min(reach, -1.0 / (3.0 * a));
  } else {
    const double disc = 9.0 * a * a - 20.0 * b;
    if (disc >= 0.0) {
      for (const double u :
           {(-3.0 * a + std::sqrt(disc)) / (10.0 * b), (-3.0 * a - std::sqrt(disc)) / (10.0 * b)}) {
        if (u > 0.0) reach = std::min(reach, u);
      }
    }
  }
  return std::sqrt(reach);
}

// The distorted radius of ideal radius ru for the one-term model; for lambda > 0 beyond its reach,
// the radius where it ends.
double DistortedRadiusOneTerm(double lambda, double ru) {
  if (lambda == 0.0) return ru;
  // ru = rd / (1 + lambda rd^2)  <=>  lambda ru rd^2 - rd + ru = 0; the root that tends to ru as
  // lambda tends to 0, written so that it loses no digits for small lambda.
  const double disc = 1.0 - 4.0 * lambda * ru * ru;
  return disc <= 0.0 ? 1.0 / (2.0 * lambda * ru) : 2.0 * ru / (1.0 + std::sqrt(disc));
}

// The distorted radius of ideal radius ru with both terms: Newton steps kept inside the interval
// [0, limit] on which IdealRadius grows, halving it when a step would leave it.
double DistortedRadius(const LensModel& lens, double ru) {
  if (lens.lambda2 == 0.0) return DistortedRadiusOneTerm(lens.lambda, ru);
  // IdealRadius grows from 0 while 1 - lambda s - 3 lambda2 s^2 > 0 (s = rd^2) and the
  // denominator 1 + lambda s + lambda2 s^2 stays positive: up to the first positive root of
  // either.
  double limit = 16.0;
  auto firstRoot = [&limit](double a, double b, double c) {  // of a s^2 + b s + c
    if (a == 0.0) {
      if (b != 0.0 && -c / b > 0.0) limit = std::min(limit, std::sqrt(-c / b));
      return;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return;
    for (const double s :
         {(-b + std::sqrt(disc)) / (2.0 * a), (-b - std::sqrt(disc)) / (2.0 * a)}) {
      if (s > 0.0) limit = std::min(limit, std::sqrt(s));
    }
  };
  firstRoot(-3.0 * lens.lambda2, -lens.lambda, 1.0);
  firstRoot(lens.lambda2, lens.lambda, 1.0);
  limit *= 1.0 - 1e-12;
  if (IdealRadius(lens, limit) <= ru) return limit;
  double lo = 0.0, hi = limit;
  double rd = std::clamp(DistortedRadiusOneTerm(lens.lambda, ru), 0.0, limit);
  for (int step = 0; step < 100; ++step) {
    const double f = IdealRadius(lens, rd) - ru;
    if (f < 0.0) {
      lo = rd;
    } else {
      hi = rd;
    }
    const double s = rd * rd;
    const double den = 1.0 + s * (lens.lambda + s * lens.lambda2);
    const double slope = (1.0 - s * (lens.lambda + 3.0 * s * lens.lambda2)) / (den * den);
    double next = slope > 0.0 ? rd - f / slope : -1.0;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::abs(next - rd) < 1e-15) return next;
    rd = next;
  }
  return rd;
}

}  // namespace

double IdealScale(LensForm form, double lambda, double lambda2, double s) {
  if (form == LensForm::kDivision) return 1.0 / (1.0 + s * (lambda + s * lambda2));
  const double rd = std::sqrt(s);
  if (rd == 0.0) return 1.0;
  {
    // Newton steps from the series of the inverse, which converge in a few steps wherever the
    // polynomial grows steadily; anything else takes the bracketed steps below.
    double ru = rd * (1.0 - s * (lambda - s * (3.0 * lambda * lambda - lambda2)));
    for (int step = 0; step < 6 && ru > 0.0; ++step) {
      const double slope = PolynomialSlope(lambda, lambda2, ru);
      if (!(slope > 0.1)) break;
      const double delta = (PolynomialShown(lambda, lambda2, ru) - rd) / slope;
      ru -= delta;
      if (std::abs(delta) < 1e-12) {
        if (PolynomialSlope(lambda, lambda2, ru) > 0.1 && ru <= PolynomialReach(lambda, lambda2)) {
          return ru / rd;
        }
        break;
      }
    }
  }
  const double reach = PolynomialReach(lambda, lambda2);
  if (PolynomialShown(lambda, lambda2, reach) <= rd)
    return std::numeric_limits<double>::quiet_NaN();
  // Newton steps from the one-term inverse's first order, kept inside [0, reach] where the
  // polynomial grows.
  double lo = 0.0, hi = reach;
  double ru = std::clamp(rd * (1.0 - lambda * s), 0.0, reach);
  for (int step = 0; step < 40; ++step) {
    const double f = PolynomialShown(lambda, lambda2, ru) - rd;
    if (f < 0.0) {
      lo = ru;
    } else {
      hi = ru;
    }
    const double slope = PolynomialSlope(lambda, lambda2, ru);
    double next = slope > 0.0 ? ru - f / slope : -1.0;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::abs(next - ru) < 1e-13) {
      ru = next;
      break;
    }
    ru = next;
  }
  return ru / rd;
}

LensModel IdealLens(cv::Size picture) {
  LensModel lens;
  lens.centre = {(picture.width - 1) / 2.0, (picture.height - 1) / 2.0};
  lens.norm = std::max(1.0, std::hypot(picture.width, picture.height) / 2.0);
  return lens;
}

cv::Point2d UndistortPoint(const LensModel& lens, cv::Point2d distorted) {
  const cv::Point2d d = (distorted - lens.centre) / lens.norm;
  const double s = d.x * d.x + d.y * d.y;
  double scale = IdealScale(lens.form, lens.lambda, lens.lambda2, s);
  if (std::isnan(scale)) {
    const double reach = PolynomialReach(lens.lambda, lens.lambda2);
    scale = reach / std::sqrt(s);
  }
  return lens.centre + d * (scale * lens.norm);
}

cv::Point2d DistortPoint(const LensModel& lens, cv::Point2d ideal) {
  const cv::Point2d u = (ideal - lens.centre) / lens.norm;
  const double ru = std::hypot(u.x, u.y);
  if (lens.IsIdeal() || ru == 0.0) return ideal;
  if (lens.form == LensForm::kPolynomial) {
    const double r = std::min(ru, PolynomialReach(lens.lambda, lens.lambda2));
    return lens.centre + u * (PolynomialShown(lens.lambda, lens.lambda2, r) / ru * lens.norm);
  }
  return lens.centre + u * (DistortedRadius(lens, ru) / ru * lens.norm);
}

OpenCvLens ToOpenCvLens(const LensModel& lens, cv::Size picture) {
  OpenCvLens out;
  out.cameraMatrix = {lens.norm, 0.0, lens.centre.x, 0.0, lens.norm, lens.centre.y, 0.0, 0.0, 1.0};
  out.distCoeffs = {};
  if (lens.IsIdeal()) return out;
  if (lens.form == LensForm::kPolynomial) {
    // OpenCV's own radial model with the focal length `norm`: its k1 and k2 exactly.
    out.distCoeffs = {lens.lambda, lens.lambda2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    return out;
  }
  // The farthest picture corner from the centre: the fit covers the picture.
  double rdMax = 0.0;
  for (const cv::Point2d corner :
       {cv::Point2d(0, 0), cv::Point2d(picture.width - 1, 0), cv::Point2d(0, picture.height - 1),
        cv::Point2d(picture.width - 1, picture.height - 1)}) {
    rdMax = std::max(rdMax, cv::norm(corner - lens.centre) / lens.norm);
  }
  // rd (1 + k4 s + k5 s^2 + k6 s^3) = ru (1 + k1 s + k2 s^2 + k3 s^3), s = ru^2, at evenly spaced
  // distorted radii: linear in the six coefficients.
  constexpr int kSamples = 64;
  cv::Matx<double, kSamples, 6> a;
  cv::Matx<double, kSamples, 1> b;
  double ru[kSamples], rd[kSamples];
  for (int i = 0; i < kSamples; ++i) {
    rd[i] = rdMax * (i + 1) / kSamples;
    ru[i] = IdealRadius(lens, rd[i]);
    const double s = ru[i] * ru[i];
    for (int p = 0; p < 3; ++p) {
      const double sp = std::pow(s, p + 1);
      a(i, p) = ru[i] * sp;
      a(i, 3 + p) = -rd[i] * sp;
    }
    b(i, 0) = rd[i] - ru[i];
  }
  cv::Matx<double, 6, 1> k;
  cv::solve(a, b, k, cv::DECOMP_SVD);
  out.distCoeffs = {k(0), k(1), 0.0, 0.0, k(2), k(3), k(4), k(5)};
  for (int i = 0; i < kSamples; ++i) {
    const double s = ru[i] * ru[i];
    const double fitted = ru[i] * (1.0 + s * (k(0) + s * (k(1) + s * k(2)))) /
                          (1.0 + s * (k(3) + s * (k(4) + s * k(5))));
    out.maxError = std::max(out.maxError, std::abs(fitted - rd[i]) * lens.norm);
  }
  return out;
}

void LensUndistortMaps(const LensModel& lens, cv::Size picture, cv::Mat& map1, cv::Mat& map2) {
  const OpenCvLens cvLens = ToOpenCvLens(lens, picture);
  const cv::Mat k(cvLens.cameraMatrix), dist(cvLens.distCoeffs);
  cv::initUndistortRectifyMap(k, dist, cv::noArray(), k, picture, CV_16SC2, map1, map2);
}

}  // namespace quorvel
