// A printed chessboard as a camera with a known lens (OpenCV's model) sees it, for the lens
// calibration's tests: every pixel traced back through the lens and the board's pose onto the
// paper.
#pragma once

#include <opencv2/core.hpp>

namespace quorvel::synthetic {

struct BoardPose {
  cv::Vec3d rotation;     // Rodrigues vector of the board in camera coordinates
  cv::Vec3d translation;  // of the board's first inner corner, in squares
};

// The picture (CV_8UC1, `picture` size, principal point in the middle, focal length `focal`
// pixels, the radial terms k1, k2, k3 of `distCoeffs`) of a board with `innerCorners` inner corners
// (columns x rows) and a white margin of one square around the squares, on a mid-gray desk;
// slightly blurred, as a webcam shows it.
cv::Mat ViewChessboard(cv::Size picture, double focal, const cv::Vec<double, 5>& distCoeffs,
                       cv::Size innerCorners, const BoardPose& pose);

// A pose that shows the board's middle at distance `distance` squares on the optical axis, turned
// by `tiltX` and `tiltY` degrees about the camera's horizontal and vertical axes and offset
// sideways by `shift` squares.
BoardPose PoseFacing(cv::Size innerCorners, double distance, double tiltX, double tiltY,
                     cv::Point2d shift = {});

}  // namespace quorvel::synthetic
