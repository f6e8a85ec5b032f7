// The division model's two directions, and its translation into OpenCV's model.
#include "engine/lens_model.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "template/frame_size.h"

namespace quorvel {
namespace {

const cv::Size kFrame(kFrameWidth, kFrameHeight);

LensModel Lens(double lambda, double lambda2 = 0.0, LensForm form = LensForm::kDivision) {
  LensModel lens = IdealLens(kFrame);
  lens.lambda = lambda;
  lens.lambda2 = lambda2;
  lens.form = form;
  return lens;
}

TEST(LensModel, IdealLensSitsInTheMiddleWithHalfTheDiagonal) {
  const LensModel lens = IdealLens(kFrame);
  EXPECT_DOUBLE_EQ(lens.centre.x, 319.5);
  EXPECT_DOUBLE_EQ(lens.centre.y, 239.5);
  EXPECT_DOUBLE_EQ(lens.norm, 400.0);
  EXPECT_TRUE(lens.IsIdeal());
  EXPECT_EQ(UndistortPoint(lens, {12.25, 470.5}), cv::Point2d(12.25, 470.5));
  EXPECT_EQ(DistortPoint(lens, {12.25, 470.5}), cv::Point2d(12.25, 470.5));
}

// A point at half the diagonal's length right of the centre (r = 1) through lambda -0.2 shows
// what an ideal camera shows at 1 / 0.8 = 1.25, i.e. 500 px right of the centre; half-way out
// (r = 0.5) at 0.5 / 0.95.
TEST(LensModel, KnownPoints) {
  const LensModel lens = Lens(-0.2);
  const cv::Point2d c = lens.centre;
  const cv::Point2d u = UndistortPoint(lens, c + cv::Point2d(400, 0));
  EXPECT_NEAR(u.x - c.x, 500.0, 1e-9);
  EXPECT_NEAR(u.y - c.y, 0.0, 1e-12);
  const cv::Point2d v = UndistortPoint(lens, c + cv::Point2d(0, -200));
  EXPECT_NEAR(v.y - c.y, -200.0 / 0.95, 1e-9);
  const cv::Point2d d = DistortPoint(lens, c + cv::Point2d(300, 400));  // ideal r = 1.25
  EXPECT_NEAR(d.x - c.x, 240.0, 1e-9);
  EXPECT_NEAR(d.y - c.y, 320.0, 1e-9);
  EXPECT_EQ(UndistortPoint(lens, c), c);
  EXPECT_EQ(DistortPoint(lens, c), c);
}

// Over the whole picture, distorting what undistorting gives returns the point, for barrel and
// pincushion lenses of every strength a webcam has, with and without the wide-angle term.
TEST(LensModel, DistortUndoesUndistortOverThePicture) {
  const std::pair<double, double> lenses[] = {
      {-0.6, 0.0}, {-0.45, 0.0}, {-0.3, 0.0}, {-0.1, 0.0}, {-0.01, 0.0}, {1e-7, 0.0},
      {0.05, 0.0}, {0.2, 0.0},   {-0.6, 0.2}, {-0.4, 0.1}, {-0.2, -0.1}, {0.1, -0.05}};
  for (const auto& [lambda, lambda2] : lenses) {
    const LensModel lens = Lens(lambda, lambda2);
    double worst = 0.0;
    for (int y = 0; y < kFrame.height; y += 7) {
      for (int x = 0; x < kFrame.width; x += 7) {
        const cv::Point2d p(x + 0.25, y + 0.5);
        worst = std::max(worst, cv::norm(DistortPoint(lens, UndistortPoint(lens, p)) - p));
      }
    }
    EXPECT_LT(worst, 1e-6) << "lambda " << lambda << " lambda2 " << lambda2;
  }
}

// OpenCV's radial form is calib3d's own model with the half diagonal for focal length: points
// move exactly as cv::undistortPoints and cv::projectPoints move them, and back again, for the
// wide-angle and the everyday lenses the published calibrations give (k1, k2 rescaled).
TEST(LensModel, PolynomialFormIsOpenCvsRadialModel) {
  const std::pair<double, double> lenses[] = {
      {-0.390, 0.134}, {-0.193, 0.028}, {-0.254, 0.050}, {0.064, -0.070}, {-0.035, 0.089}};
  for (const auto& [k1, k2] : lenses) {
    LensModel lens = Lens(k1, k2, LensForm::kPolynomial);
    lens.centre += cv::Point2d(7.6, -11.8);
    const OpenCvLens cvLens = ToOpenCvLens(lens, kFrame);
    EXPECT_EQ(cvLens.maxError, 0.0);
    const cv::Mat k(cvLens.cameraMatrix), dist(cvLens.distCoeffs);
    EXPECT_DOUBLE_EQ(cvLens.distCoeffs[0], k1);
    EXPECT_DOUBLE_EQ(cvLens.distCoeffs[1], k2);
    std::vector<cv::Point2d> picture, ideal;
    for (int y = 0; y < kFrame.height; y += 30) {
      for (int x = 0; x < kFrame.width; x += 30) picture.emplace_back(x + 0.25, y + 0.5);
    }
    cv::undistortPoints(
        picture, ideal, k, dist, cv::noArray(), k,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 200, 1e-12));
    std::vector<cv::Point3d> rays;
    for (size_t i = 0; i < picture.size(); ++i) {
      const cv::Point2d u = UndistortPoint(lens, picture[i]);
      EXPECT_LT(cv::norm(ideal[i] - u), 1e-3) << "k1 " << k1 << " at " << picture[i];
      EXPECT_LT(cv::norm(DistortPoint(lens, u) - picture[i]), 1e-6) << "k1 " << k1;
      const cv::Point2d r = (u - lens.centre) / lens.norm;
      rays.emplace_back(r.x, r.y, 1.0);
    }
    std::vector<cv::Point2d> projected;
    cv::projectPoints(rays, cv::Vec3d(), cv::Vec3d(), k, dist, projected);
    for (size_t i = 0; i < picture.size(); ++i) {
      EXPECT_LT(cv::norm(projected[i] - picture[i]), 1e-6) << "k1 " << k1;
    }
  }
}

// Past the radius where a strong barrel's polynomial stops growing it folds the picture over:
// the points there come back on that radius, never from the other fold.
TEST(LensModel, PolynomialPastItsFoldStaysOnTheFold) {
  const LensModel lens = Lens(-0.8, 0.0, LensForm::kPolynomial);
  // r (1 - 0.8 r^2) grows up to r^2 = 1 / 2.4, where it shows 0.4303 (in half diagonals).
  const double reach = std::sqrt(1.0 / 2.4);
  const cv::Point2d far = DistortPoint(lens, lens.centre + cv::Point2d(lens.norm, 0.0));
  EXPECT_NEAR(far.x - lens.centre.x, reach * (1.0 - 0.8 * reach * reach) * lens.norm, 1e-9);
  const cv::Point2d back = UndistortPoint(lens, lens.centre + cv::Point2d(0.0, 0.9 * lens.norm));
  EXPECT_NEAR(back.y - lens.centre.y, reach * lens.norm, 1e-9);
  EXPECT_TRUE(std::isnan(IdealScale(LensForm::kPolynomial, -0.8, 0.0, 0.81)));
}

// OpenCV's model fitted to the division model moves points as it does: cv::undistortPoints
// and cv::projectPoints against UndistortPoint and DistortPoint, and the remap maps against
// DistortPoint.
TEST(LensModel, OpenCvModelAgreesWithTheDivisionModel) {
  for (const auto& [lambda, lambda2] :
       {std::pair{-0.5, 0.0}, {-0.25, 0.0}, {-0.08, 0.0}, {0.04, 0.0}, {-0.55, 0.15}}) {
    const LensModel lens = Lens(lambda, lambda2);
    const OpenCvLens cvLens = ToOpenCvLens(lens, kFrame);
    EXPECT_LT(cvLens.maxError, 0.25) << "lambda " << lambda;
    const cv::Mat k(cvLens.cameraMatrix), dist(cvLens.distCoeffs);

    std::vector<cv::Point2d> picture, ideal;
    for (int y = 0; y < kFrame.height; y += 40) {
      for (int x = 0; x < kFrame.width; x += 40) picture.emplace_back(x, y);
    }
    cv::undistortPoints(
        picture, ideal, k, dist, cv::noArray(), k,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 50, 1e-9));
    std::vector<cv::Point3d> rays;
    for (size_t i = 0; i < picture.size(); ++i) {
      EXPECT_LT(cv::norm(ideal[i] - UndistortPoint(lens, picture[i])), 0.5)
          << "lambda " << lambda << " at " << picture[i];
      const cv::Point2d u = (UndistortPoint(lens, picture[i]) - lens.centre) / lens.norm;
      rays.emplace_back(u.x, u.y, 1.0);
    }
    std::vector<cv::Point2d> projected;
    cv::projectPoints(rays, cv::Vec3d(), cv::Vec3d(), k, dist, projected);
    for (size_t i = 0; i < picture.size(); ++i) {
      EXPECT_LT(cv::norm(projected[i] - picture[i]), 0.3) << "lambda " << lambda;
    }

    cv::Mat map1, map2, mapX, mapY;
    LensUndistortMaps(lens, kFrame, map1, map2);
    cv::convertMaps(map1, map2, mapX, mapY, CV_32FC1);
    for (int y = 0; y < kFrame.height; y += 30) {
      for (int x = 0; x < kFrame.width; x += 30) {
        const cv::Point2d source = DistortPoint(lens, cv::Point2d(x, y));
        EXPECT_LT(cv::norm(cv::Point2d(mapX.at<float>(y, x), mapY.at<float>(y, x)) - source), 0.3)
            << "lambda " << lambda << " at " << x << "," << y;
      }
    }
  }
}

TEST(LensModel, IdealLensNeedsNoOpenCvTerms) {
  const OpenCvLens cvLens = ToOpenCvLens(IdealLens(kFrame), kFrame);
  EXPECT_EQ(cvLens.distCoeffs, (cv::Vec<double, 8>()));
  EXPECT_EQ(cvLens.maxError, 0.0);
  EXPECT_DOUBLE_EQ(cvLens.cameraMatrix(0, 0), 400.0);
  EXPECT_DOUBLE_EQ(cvLens.cameraMatrix(1, 2), 239.5);
}

}  // namespace
}  // namespace quorvel
