#include "engine/testing/lens_squares.h"

#include <cmath>
#include <random>

#include <opencv2/calib3d.hpp>

namespace quorvel::synthetic {

std::array<cv::Point2d, 4> SquareCorners(const SquarePose& pose) {
  const double hw = pose.width / 2, hh = pose.height / 2, top = hw * (1.0 - pose.keystone);
  const std::array<cv::Point2d, 4> flat = {cv::Point2d(-top, -hh), cv::Point2d(top, -hh),
                                           cv::Point2d(hw, hh), cv::Point2d(-hw, hh)};
  const double a = pose.turn * CV_PI / 180.0, c = std::cos(a), s = std::sin(a);
  std::array<cv::Point2d, 4> corners;
  for (int i = 0; i < 4; ++i) {
    corners[i] =
        pose.centre + cv::Point2d(c * flat[i].x - s * flat[i].y, s * flat[i].x + c * flat[i].y);
  }
  return corners;
}

SquareSides IdealSquareSides(const SquarePose& pose, double spacing, double cornerGap) {
  const std::array<cv::Point2d, 4> corners = SquareCorners(pose);
  SquareSides sides;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2d from = corners[i], to = corners[(i + 1) % 4];
    const double length = cv::norm(to - from);
    const cv::Point2d along = (to - from) / length;
    for (double t = cornerGap; t <= length - cornerGap; t += spacing) {
      const cv::Point2d p = from + along * t;
      sides[i].emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
  }
  return sides;
}

void KinkSide(SquareSides& sides, int side, double degrees) {
  EdgeChain& chain = sides[side];
  const size_t middle = chain.size() / 2;
  const cv::Point2f pivot = chain[middle];
  const double a = degrees * CV_PI / 180.0, c = std::cos(a), s = std::sin(a);
  for (size_t i = middle + 1; i < chain.size(); ++i) {
    const cv::Point2f d = chain[i] - pivot;
    chain[i] = pivot + cv::Point2f(static_cast<float>(c * d.x - s * d.y),
                                   static_cast<float>(s * d.x + c * d.y));
  }
}

namespace {

SquareSides Map(const SquareSides& sides, const LensModel& lens,
                cv::Point2d (*move)(const LensModel&, cv::Point2d)) {
  SquareSides out;
  for (int i = 0; i < 4; ++i) {
    for (const cv::Point2f& p : sides[i]) {
      const cv::Point2d q = move(lens, p);
      out[i].emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
    }
  }
  return out;
}

}  // namespace

SquareSides ThroughLens(const SquareSides& ideal, const LensModel& lens) {
  return Map(ideal, lens, DistortPoint);
}

SquareSides ThroughOpenCvLens(const SquareSides& ideal, cv::Size picture, double focal,
                              const cv::Vec<double, 5>& distCoeffs, cv::Point2d principalOffset) {
  const cv::Point2d centre =
      cv::Point2d((picture.width - 1) / 2.0, (picture.height - 1) / 2.0) + principalOffset;
  const cv::Matx33d k(focal, 0, centre.x, 0, focal, centre.y, 0, 0, 1);
  SquareSides out;
  for (int i = 0; i < 4; ++i) {
    std::vector<cv::Point3d> rays;
    for (const cv::Point2f& p : ideal[i]) {
      rays.emplace_back((p.x - centre.x) / focal, (p.y - centre.y) / focal, 1.0);
    }
    std::vector<cv::Point2d> shown;
    if (!rays.empty()) cv::projectPoints(rays, cv::Vec3d(), cv::Vec3d(), k, distCoeffs, shown);
    for (const cv::Point2d& p : shown) {
      out[i].emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
  }
  return out;
}

void AddTracingNoise(SquareSides& sides, double sigma, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, static_cast<float>(sigma));
  for (EdgeChain& chain : sides) {
    for (cv::Point2f& p : chain) p += cv::Point2f(noise(rng), noise(rng));
  }
}

bool InsidePicture(const SquareSides& sides, cv::Size picture, double margin) {
  for (const EdgeChain& chain : sides) {
    for (const cv::Point2f& p : chain) {
      if (p.x < margin || p.y < margin || p.x > picture.width - 1 - margin ||
          p.y > picture.height - 1 - margin) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace quorvel::synthetic
