#include "engine/lens_calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/lens_estimate.h"

namespace quorvel {
namespace {}  // namespace

namespace {

double OpenCvSlope(const cv::Vec<double, 5>& distCoeffs, double r) {
  const double s = r * r;
  return 1.0 + s * (3.0 * distCoeffs[0] + s * (5.0 * distCoeffs[1] + s * 7.0 * distCoeffs[4]));
}

}  // namespace

double OpenCvFoldRadius(const cv::Vec<double, 5>& distCoeffs) {
  // The first radius where the slope reaches 0, found in coarse steps and then halved down.
  constexpr double kFarthest = 4.0, kStep = 0.05;
  for (double r = kStep; r <= kFarthest; r += kStep) {
    if (OpenCvSlope(distCoeffs, r) > 0.0) continue;
    double below = r - kStep, above = r;
    for (int i = 0; i < 40; ++i) {
      const double mid = 0.5 * (below + above);
      (OpenCvSlope(distCoeffs, mid) > 0.0 ? below : above) = mid;
    }
    return below;
  }
  return kFarthest;
}

double OpenCvIdealRadius(const cv::Vec<double, 5>& distCoeffs, double shown) {
  const double k1 = distCoeffs[0], k2 = distCoeffs[1], k3 = distCoeffs[4];
  auto forward = [&](double r) {
    const double s = r * r;
    return r * (1.0 + s * (k1 + s * (k2 + s * k3)));
  };
  // The root stays inside [lo, hi], on which the polynomial grows.
  double hi = OpenCvFoldRadius(distCoeffs);
  if (forward(hi) <= shown) return hi;
  double lo = 0.0, r = std::min(shown, hi);
  for (int step = 0; step < 100; ++step) {
    const double f = forward(r) - shown;
    if (f < 0.0) {
      lo = r;
    } else {
      hi = r;
    }
    double next = r - f / OpenCvSlope(distCoeffs, r);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::abs(next - r) < 1e-15) return next;
    r = next;
  }
  return r;
}

LensModel DivisionLensFromOpenCv(const cv::Matx33d& cameraMatrix,
                                 const cv::Vec<double, 5>& distCoeffs, cv::Size picture,
                                 double* bowing) {
  LensModel lens = IdealLens(picture);
  if (bowing != nullptr) *bowing = 0.0;
  if (distCoeffs[0] == 0.0 && distCoeffs[1] == 0.0 && distCoeffs[4] == 0.0) return lens;
  const double focal = 0.5 * (cameraMatrix(0, 0) + cameraMatrix(1, 1));
  const double k1 = distCoeffs[0], k2 = distCoeffs[1], k3 = distCoeffs[4];
  // Beyond it the model folds over: what lies there is no picture of the line.
  const double fold = OpenCvFoldRadius(distCoeffs);
  // A grid of lines straight in the ideal picture, as OpenCV's model shows them: half of them
  // across, half of them down, inside the part of the picture where a sheet's square lies (the
  // square keeps 10 px from the edges).
  constexpr int kLines = kLensMaxChains / 2;
  constexpr double kReach = 0.9;  // of the half width and half height, at the middle
  constexpr double kStep = 2.0;   // pixels between a line's points, in the ideal picture
  std::array<EdgeChain, 2 * kLines> grid;
  for (int axis = 0; axis < 2; ++axis) {
    const double half = axis == 0 ? lens.centre.y : lens.centre.x;
    const double along = 2.0 * lens.norm;  // far enough to leave the picture both ways
    for (int i = 0; i < kLines; ++i) {
      const double shown = kReach * half * (2.0 * i / (kLines - 1) - 1.0);
      const double ideal =
          std::copysign(OpenCvIdealRadius(distCoeffs, std::abs(shown) / focal), shown) * focal;
      EdgeChain& chain = grid[axis * kLines + i];
      for (double t = -along; t <= along; t += kStep) {
        const cv::Point2d u = axis == 0 ? cv::Point2d(t, ideal) : cv::Point2d(ideal, t);
        const double s = (u.x * u.x + u.y * u.y) / (focal * focal);
        const cv::Point2d p = lens.centre + u * (1.0 + s * (k1 + s * (k2 + s * k3)));
        const cv::Point2d off = p - lens.centre;
        if (std::abs(off.x) <= kReach * lens.centre.x &&
            std::abs(off.y) <= kReach * lens.centre.y && s < fold * fold) {
          chain.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        }
      }
    }
  }
  // The division model that makes them straightest: the plumb-line estimate, both terms.
  LensEstimateOptions options;
  options.fitLambda2 = true;
  options.scanLambda2 = true;
  options.maxChainResidual = std::numeric_limits<double>::infinity();
  const LensEstimate fit = EstimateLens(grid, picture, options);
  lens = fit.lens;
  if (bowing != nullptr) {
    for (const EdgeChain& chain : grid) *bowing = std::max(*bowing, LargestBowing(chain, lens));
  }
  return lens;
}

LensModel PolynomialLensFromOpenCv(const cv::Matx33d& cameraMatrix,
                                   const cv::Vec<double, 5>& distCoeffs, cv::Size picture) {
  LensModel lens = IdealLens(picture);
  lens.form = LensForm::kPolynomial;
  const double focal = 0.5 * (cameraMatrix(0, 0) + cameraMatrix(1, 1));
  if (!(focal > 0.0)) return IdealLens(picture);
  const double scale = (lens.norm / focal) * (lens.norm / focal);
  lens.lambda = distCoeffs[0] * scale;
  lens.lambda2 = distCoeffs[1] * scale * scale;
  lens.centre = {cameraMatrix(0, 2), cameraMatrix(1, 2)};
  return lens;
}

ChessboardCalibration CalibrateWithChessboard(std::span<const cv::Mat> views,
                                              cv::Size innerCorners) {
  ChessboardCalibration out;
  if (views.empty()) return out;
  const cv::Size picture = views.front().size();
  std::vector<cv::Point3f> board;
  for (int y = 0; y < innerCorners.height; ++y) {
    for (int x = 0; x < innerCorners.width; ++x) board.emplace_back(x, y, 0.0f);
  }
  std::vector<std::vector<cv::Point3f>> objectPoints;
  std::vector<std::vector<cv::Point2f>> imagePoints;
  for (const cv::Mat& view : views) {
    if (view.type() != CV_8UC1 || view.size() != picture) continue;
    std::vector<cv::Point2f> corners;
    if (!cv::findChessboardCorners(view, innerCorners, corners,
                                   cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE)) {
      continue;
    }
    cv::cornerSubPix(view, corners, {5, 5}, {-1, -1},
                     cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 40, 0.001));
    imagePoints.push_back(std::move(corners));
    objectPoints.push_back(board);
  }
  out.viewsFound = static_cast<int>(imagePoints.size());
  if (out.viewsFound < kMinCalibrationViews) return out;

  cv::Mat k = cv::Mat::eye(3, 3, CV_64F), dist = cv::Mat::zeros(5, 1, CV_64F);
  std::vector<cv::Mat> rvecs, tvecs;
  // k1, k2 and the tangential terms, as webcams are calibrated: a few views of one board do not
  // pin k3 down, and a stray k3 folds the model over beyond the board.
  out.reprojectionRms = cv::calibrateCamera(objectPoints, imagePoints, picture, k, dist, rvecs,
                                            tvecs, cv::CALIB_FIX_K3);
  if (!std::isfinite(out.reprojectionRms)) return out;
  out.cameraMatrix = cv::Matx33d(k);
  for (int i = 0; i < 5; ++i) out.distCoeffs[i] = dist.at<double>(i);
  out.lens = DivisionLensFromOpenCv(out.cameraMatrix, out.distCoeffs, picture, &out.lensBowing);
  out.radialLens = PolynomialLensFromOpenCv(out.cameraMatrix, out.distCoeffs, picture);
  out.ok = true;
  return out;
}

}  // namespace quorvel
