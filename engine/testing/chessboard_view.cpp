#include "engine/testing/chessboard_view.h"

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/lens_calibration.h"

namespace quorvel::synthetic {

BoardPose PoseFacing(cv::Size innerCorners, double distance, double tiltX, double tiltY,
                     cv::Point2d shift) {
  const double toRad = CV_PI / 180.0;
  cv::Matx33d rx, ry;
  cv::Rodrigues(cv::Vec3d(tiltX * toRad, 0, 0), rx);
  cv::Rodrigues(cv::Vec3d(0, tiltY * toRad, 0), ry);
  const cv::Matx33d r = ry * rx;
  const cv::Vec3d middle((innerCorners.width - 1) / 2.0, (innerCorners.height - 1) / 2.0, 0);
  BoardPose pose;
  cv::Rodrigues(r, pose.rotation);
  pose.translation = cv::Vec3d(shift.x, shift.y, distance) - r * middle;
  return pose;
}

cv::Mat ViewChessboard(cv::Size picture, double focal, const cv::Vec<double, 5>& distCoeffs,
                       cv::Size innerCorners, const BoardPose& pose) {
  // Two samples a pixel each way, averaged: the squares' edges fall between pixels as on paper.
  constexpr int kSub = 2;
  // (The rays are found once per sample: Newton steps on the lens's polynomial.)
  const cv::Point2d centre((picture.width - 1) / 2.0, (picture.height - 1) / 2.0);
  // Radial lenses only: each sample's ray from its distorted radius.
  auto rayOf = [&](double x, double y) {
    const cv::Point2d d((x - centre.x) / focal, (y - centre.y) / focal);
    const double rd = std::hypot(d.x, d.y);
    return rd == 0.0 ? d : d * (OpenCvIdealRadius(distCoeffs, rd) / rd);
  };
  // The board plane: camera point = u r1 + v r2 + t; a ray (x, y, 1) meets it where
  // [r1 r2 t] (u, v, 1) is proportional to the ray.
  cv::Matx33d r;
  cv::Rodrigues(pose.rotation, r);
  const cv::Matx33d h(r(0, 0), r(0, 1), pose.translation[0], r(1, 0), r(1, 1), pose.translation[1],
                      r(2, 0), r(2, 1), pose.translation[2]);
  const cv::Matx33d toBoard = h.inv();
  cv::Mat fine(picture.height * kSub, picture.width * kSub, CV_8UC1);
  for (int y = 0; y < fine.rows; ++y) {
    uchar* row = fine.ptr(y);
    for (int x = 0; x < fine.cols; ++x) {
      const cv::Point2d ray = rayOf((x + 0.5) / kSub - 0.5, (y + 0.5) / kSub - 0.5);
      const cv::Vec3d b = toBoard * cv::Vec3d(ray.x, ray.y, 1.0);
      uchar value = 128;
      if (b[2] > 0) {
        // Squares from -1 to innerCorners (each way); their corners meet at the inner corners.
        const double u = b[0] / b[2], v = b[1] / b[2];
        const bool onSquares =
            u >= -1 && v >= -1 && u < innerCorners.width && v < innerCorners.height;
        const bool onPaper =
            u >= -2 && v >= -2 && u < innerCorners.width + 1 && v < innerCorners.height + 1;
        if (onSquares) {
          value = (static_cast<int>(std::floor(u)) + static_cast<int>(std::floor(v))) % 2 == 0
                      ? 30
                      : 225;
        } else if (onPaper) {
          value = 225;
        }
      }
      row[x] = value;
    }
  }
  cv::Mat view;
  cv::resize(fine, view, picture, 0, 0, cv::INTER_AREA);
  cv::GaussianBlur(view, view, {3, 3}, 0.6);
  return view;
}

}  // namespace quorvel::synthetic
