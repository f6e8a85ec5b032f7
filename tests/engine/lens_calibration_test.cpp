// Calibration with a printed chessboard, on pictures of the board drawn through the lenses of wide
// webcams: OpenCV's model recovered, and the division model fitted to it straightening the sheet
// square's sides where the plumb-line estimate's leaves them bowed.
#include "engine/lens_calibration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/lens_estimate.h"
#include "engine/testing/chessboard_view.h"
#include "engine/testing/lens_squares.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

const cv::Size kFrame(kFrameWidth, kFrameHeight);
const cv::Size kBoard(9, 6);

// Views of the board as a teacher would take them: facing the camera, tilted each way, off to
// the sides where the lens bows most.
std::vector<cv::Mat> Views(double focal, const cv::Vec<double, 5>& coefficients, size_t count = 5) {
  // The board's ten squares across some 360 px when facing the camera.
  const double distance = focal / 36.0;
  const synthetic::BoardPose poses[] = {
      synthetic::PoseFacing(kBoard, distance, 25, 0),
      synthetic::PoseFacing(kBoard, distance, -20, 10),
      synthetic::PoseFacing(kBoard, distance, 10, -25),
      synthetic::PoseFacing(kBoard, distance * 0.9, 5, 5, {-2.5, -1.5}),
      synthetic::PoseFacing(kBoard, distance * 0.9, -5, 5, {2.5, 1.5}),
  };
  std::vector<cv::Mat> views;
  for (size_t i = 0; i < std::min(count, std::size(poses)); ++i) {
    views.push_back(synthetic::ViewChessboard(kFrame, focal, coefficients, kBoard, poses[i]));
  }
  return views;
}

struct CalibrationCase {
  const char* what;
  double focal;
  cv::Vec<double, 5> coefficients;
  double divisionBowing;  // the most the division model fitted may leave of the bowing, px
};

TEST(LensCalibration, RecoversWideWebcamLensesFromAChessboard) {
  // The division model's two terms follow these lenses over the sheet's square only so far
  // (compare the plumb-line estimate's 0.06 px and 0.6 px on the square's own sides).
  const CalibrationCase cases[] = {
      {"wide k1 -0.33", 470, {-0.33, 0.12, 0, 0, 0}, 0.3},
      {"wide k1 -0.51, short focal", 380, {-0.51, 0.3, 0, 0, 0}, 2.0},
  };
  for (const CalibrationCase& c : cases) {
    const std::vector<cv::Mat> views = Views(c.focal, c.coefficients);
    const ChessboardCalibration cal = CalibrateWithChessboard(views, kBoard);
    ASSERT_TRUE(cal.ok) << c.what << ": board found in " << cal.viewsFound;
    EXPECT_EQ(cal.viewsFound, static_cast<int>(views.size())) << c.what;
    EXPECT_LT(cal.reprojectionRms, 0.2) << c.what;
    EXPECT_NEAR(cal.cameraMatrix(0, 0), c.focal, 0.01 * c.focal) << c.what;
    EXPECT_NEAR(cal.distCoeffs[0], c.coefficients[0], 0.03) << c.what;
    EXPECT_NEAR(cal.distCoeffs[1], c.coefficients[1], 0.05) << c.what;

    // The sheet square's sides in the pose where the plumb-line's one term left 1.8 px.
    const SquareSides sides =
        synthetic::ThroughOpenCvLens(synthetic::IdealSquareSides({{300, 250}, 440, 330, 5, 0.08}),
                                     kFrame, c.focal, c.coefficients);
    const double calibrated = LargestBowing(sides, cal.lens);
    std::printf(
        "%s: f %.1f k1 %.3f k2 %.3f rms %.3f px; division lambda %.4f lambda2 %.4f "
        "(grid bowed %.2f px); sides bowed %.3f px after\n",
        c.what, cal.cameraMatrix(0, 0), cal.distCoeffs[0], cal.distCoeffs[1], cal.reprojectionRms,
        cal.lens.lambda, cal.lens.lambda2, cal.lensBowing, calibrated);
    EXPECT_LT(calibrated, c.divisionBowing) << c.what;
    // calib3d's own model straightens them to the tracer's level, the short focal one too.
    const double radial = LargestBowing(sides, cal.radialLens);
    std::printf("%s: sides bowed %.3f px through calib3d's radial form\n", c.what, radial);
    EXPECT_LT(radial, 0.15) << c.what;
  }
}

TEST(LensCalibration, TooFewBoardsFoundIsNoCalibration) {
  std::vector<cv::Mat> views = Views(500, {-0.2, 0.05, 0, 0, 0}, 2);
  views.push_back(cv::Mat(kFrame, CV_8UC1, cv::Scalar(128)));  // no board
  const ChessboardCalibration cal = CalibrateWithChessboard(views, kBoard);
  EXPECT_FALSE(cal.ok);
  EXPECT_EQ(cal.viewsFound, 2);
  EXPECT_TRUE(CalibrateWithChessboard({}, kBoard).lens.IsIdeal());
}

// The conversion alone: the division model fitted to OpenCV's radial model straightens what that
// model bends, across the picture, to within the bowing it reports.
TEST(LensCalibration, DivisionLensFromOpenCvStraightensWhatOpenCvBends) {
  // Over the whole part of the picture where a square may lie the wide lens's bowing outgrows
  // the division model's two terms by a pixel.
  const CalibrationCase cases[] = {{"ideal", 500, {0, 0, 0, 0, 0}, 1e-9},
                                   {"good webcam", 600, {-0.08, 0.02, 0, 0, 0}, 0.05},
                                   {"wide k1 -0.33", 470, {-0.33, 0.12, 0, 0, 0}, 1.5},
                                   {"pincushion", 620, {0.03, -0.01, 0, 0, 0}, 0.05}};
  for (const CalibrationCase& c : cases) {
    const cv::Matx33d k(c.focal, 0, 319.5, 0, c.focal, 239.5, 0, 0, 1);
    double bowing = -1;
    const LensModel lens = DivisionLensFromOpenCv(k, c.coefficients, kFrame, &bowing);
    std::printf("%s: lambda %.4f lambda2 %.4f, grid bowed %.3f px after\n", c.what, lens.lambda,
                lens.lambda2, bowing);
    EXPECT_LT(bowing, c.divisionBowing) << c.what;
    const SquareSides sides = synthetic::ThroughOpenCvLens(
        synthetic::IdealSquareSides({{320, 240}, 440, 330, 0, 0}), kFrame, c.focal, c.coefficients);
    EXPECT_LT(LargestBowing(sides, lens), std::max(bowing, 0.02)) << c.what;
    if (c.coefficients == cv::Vec<double, 5>()) {
      EXPECT_TRUE(lens.IsIdeal());
    }
  }
}

// OpenCV's radial polynomial undone by Newton steps out to the radius where it folds over: the
// barrel of k1 alone folds where 1 + 3 k1 r^2 = 0; a k2 that pairs with it keeps it growing.
TEST(LensCalibration, OpenCvRadiusIsUndoneOutToItsFold) {
  struct FoldCase {
    cv::Vec<double, 5> coefficients;
    double fold;
  } const cases[] = {{{-0.5, 0, 0, 0, 0}, std::sqrt(1.0 / 1.5)},
                     {{-0.51, 0.3, 0, 0, 0}, 4.0},
                     {{0.05, 0, 0, 0, 0}, 4.0},
                     {{-0.3, 0.1, 0, 0, -0.2}, -1.0}};
  for (const FoldCase& c : cases) {
    const double fold = OpenCvFoldRadius(c.coefficients);
    if (c.fold > 0) {
      EXPECT_NEAR(fold, c.fold, 1e-9) << c.coefficients;
    }
    const auto [k1, k2, p1, p2, k3] = c.coefficients.val;
    auto forward = [&](double r) { return r * (1 + r * r * (k1 + r * r * (k2 + r * r * k3))); };
    EXPECT_LE(forward(fold * 0.999), forward(fold)) << c.coefficients;
    for (double rd = 0.02; rd < forward(fold) && rd < 2.0; rd += 0.02) {
      EXPECT_NEAR(forward(OpenCvIdealRadius(c.coefficients, rd)), rd, 1e-12) << c.coefficients;
    }
    // Beyond what the lens can show, the fold's radius.
    EXPECT_DOUBLE_EQ(OpenCvIdealRadius(c.coefficients, forward(fold) + 1.0), fold);
  }
}

}  // namespace
}  // namespace quorvel
