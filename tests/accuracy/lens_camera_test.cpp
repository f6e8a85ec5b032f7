// The simulator's lens camera draws what a real camera would: a straight printed line bows as
// OpenCV's own camera model (projectPoints) says it must, a creased sheet's lifted half lands
// where the fold puts it, and with no distortion and flat paper the frame is the pinhole
// homography renderer's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "simulator/sheet_in_space.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/webcam_lenses.h"

namespace {

using namespace quorvel;

constexpr double kPixelsPerMm = 8.0;
constexpr double kPi = 3.14159265358979323846;

sheet::SheetLayout Layout() {
  const std::optional<sheet::SheetLayout> layout =
      sheet::MakeLayout(sheet::SheetOptions{}, nullptr);
  EXPECT_TRUE(layout);
  return *layout;
}

// A clean camera: no blur, noise, compression, clutter or uneven light.
sim::PhotoConditions CleanCamera() {
  sim::PhotoConditions c;
  c.squareWidthPx = 440.0;
  c.tiltDeg = 12.0;
  c.blurSigma = 0.0;
  c.noiseSigma = 0.0;
  c.jpegQuality = 0;
  c.clutter = 0;
  c.lightGradient = 0.0;
  return c;
}

// A white page with black drawn on it by `draw` (in page millimetres through `toPx`).
sim::PagePicture BlankPage(const sheet::SheetLayout& layout) {
  sim::PagePicture page;
  page.pixelsPerMm = kPixelsPerMm;
  page.page = cv::Mat(static_cast<int>(std::lround(layout.pageHeight * kPixelsPerMm)),
                      static_cast<int>(std::lround(layout.pageWidth * kPixelsPerMm)), CV_8UC3,
                      cv::Scalar::all(255));
  return page;
}

cv::Point PagePx(cv::Point2d mm) {
  return {static_cast<int>(std::lround(mm.x * kPixelsPerMm * 16.0)),
          static_cast<int>(std::lround(mm.y * kPixelsPerMm * 16.0))};
}

cv::Mat Gray(const cv::Mat& frame) {
  cv::Mat gray;
  cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
  return gray;
}

// A point of the upright view in the delivered frame (turned by 180 degrees).
cv::Point2d Delivered(cv::Point2d upright) {
  return {sim::kFrameWidth - 1 - upright.x, sim::kFrameHeight - 1 - upright.y};
}

// Where OpenCV's camera model puts a point given in the upright view's camera coordinates, in
// the delivered frame, through the lens as it was given (delivered frame).
cv::Point2d ProjectDelivered(const cv::Point3d& upright, const sim::PhotoConditions& c) {
  // The delivered camera is the upright one turned about its axis by 180 degrees.
  const std::vector<cv::Point3d> object = {{-upright.x, -upright.y, upright.z}};
  const double fy = c.lens.focalYPx > 0.0 ? c.lens.focalYPx : c.focalPx;
  const cv::Matx33d k(c.focalPx, 0, c.lens.principalPx.x, 0, fy, c.lens.principalPx.y, 0, 0, 1);
  std::vector<cv::Point2d> image;
  cv::projectPoints(object, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), k,
                    sim::DistortionCoefficients(c.lens.distortion), image);
  return image[0];
}

// The centre of the dark ink near `at` in a gray frame (darkness-weighted, within `radius`).
cv::Point2d DarkCentre(const cv::Mat& gray, cv::Point2d at, int radius) {
  double sum = 0.0, sx = 0.0, sy = 0.0;
  for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y) {
    for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x) {
      if (x < 0 || y < 0 || x >= gray.cols || y >= gray.rows) continue;
      const double w = std::max(0.0, 200.0 - gray.at<uchar>(y, x));
      sum += w;
      sx += w * x;
      sy += w * y;
    }
  }
  return sum > 0.0 ? cv::Point2d(sx / sum, sy / sum) : cv::Point2d(-1, -1);
}

TEST(LensCamera, AStraightLineBowsAsOpenCvsCameraModelSays) {
  const sheet::SheetLayout layout = Layout();
  sim::PagePicture page = BlankPage(layout);
  // A line across the page near the square's top edge, far from the lens's centre.
  const double lineY = layout.square.y + 12.0;
  cv::line(page.page, PagePx({5.0, lineY}), PagePx({layout.pageWidth - 5.0, lineY}),
           cv::Scalar::all(0), static_cast<int>(0.5 * kPixelsPerMm), cv::LINE_AA, 4);
  for (const double k1 : {-0.3, 0.08}) {
    SCOPED_TRACE("k1 " + std::to_string(k1));
    sim::PhotoConditions c = CleanCamera();
    c.lens.on = true;
    c.lens.principalPx = {322.5, 236.0};
    c.lens.distortion = {k1, accuracy::PairedK2(k1), 0.002, -0.003, 0.0};
    const sim::SheetInSpace space(layout, c);
    const cv::Mat gray = Gray(sim::SimulatePhoto(page, layout, {}, c, 5));

    // The line's points as OpenCV projects them, and the ink found in the frame at each.
    std::vector<cv::Point2d> expected;
    for (double x = layout.square.x; x <= layout.square.Right(); x += 4.0) {
      expected.push_back(ProjectDelivered(space.CameraPoint({x, lineY}), c));
    }
    double worst = 0.0;
    for (const cv::Point2d& e : expected) {
      // Along the frame's column through the expected point: the line runs about across.
      const cv::Point2d found = DarkCentre(gray, e, 4);
      worst = std::max(worst, std::abs(found.y - e.y));
    }
    EXPECT_LT(worst, 0.35);
    // And the line is bowed: its middle lies well off the chord between its ends.
    const cv::Point2d a = expected.front(), b = expected.back();
    const cv::Point2d mid = expected[expected.size() / 2];
    const double sag = ((b - a).cross(mid - a)) / cv::norm(b - a);
    EXPECT_GT(std::abs(sag), k1 < 0 ? 5.0 : 0.5);
    // Barrel distortion pulls the line's ends in more than its middle, which bulges outwards:
    // down in the delivered frame, where the square's top lies at the bottom. Pincushion bends
    // it the other way.
    if (k1 < 0) {
      EXPECT_GT(mid.y, (a.y + b.y) / 2.0);
    } else {
      EXPECT_LT(mid.y, (a.y + b.y) / 2.0);
    }
  }
}

TEST(LensCamera, ACreaseLiftsOneHalfAboutTheFoldAndLeavesTheOtherFlat) {
  const sheet::SheetLayout layout = Layout();
  sim::PhotoConditions flat = CleanCamera();
  flat.lens.on = true;
  flat.rotationDeg = 4.0;
  sim::PhotoConditions creased = flat;
  const double angle = 12.0;
  creased.paper.kind = sim::PaperKind::kCrease;
  creased.paper.originMm = {layout.square.CenterX() - 20.0, layout.square.CenterY()};
  creased.paper.directionDeg = 0.0;  // the fold runs along the page's y axis
  creased.paper.creaseDeg = angle;
  creased.paper.creaseShare = 1.0;  // all of it on the right half (x beyond the fold)
  creased.paper.roundMm = 0.01;
  const sim::SheetInSpace flatSpace(layout, flat);
  const sim::SheetInSpace creasedSpace(layout, creased);
  const double a = angle * kPi / 180.0;
  const double tilt = flat.tiltDeg * kPi / 180.0;
  const cv::Point3d towardsCamera(0.0, std::sin(tilt), -std::cos(tilt));
  for (const double s : {-60.0, -10.0, 10.0, 60.0, 110.0}) {
    for (const double t : {-50.0, 30.0}) {
      SCOPED_TRACE("s " + std::to_string(s) + " t " + std::to_string(t));
      const cv::Point2d page = creased.paper.originMm + cv::Point2d(s, t);
      const cv::Point3d got = creasedSpace.CameraPoint(page);
      // The left half lies as the flat sheet; on the right, a point s mm of paper from the fold
      // lies s cos(a) from it over the desk and s sin(a) above it.
      const cv::Point3d want =
          s < 0 ? flatSpace.CameraPoint(page)
                : flatSpace.CameraPoint(creased.paper.originMm + cv::Point2d(s * std::cos(a), t)) +
                      s * std::sin(a) * towardsCamera;
      EXPECT_LT(cv::norm(got - want), 0.02);
    }
  }

  // The rendered frame shows a dot of the lifted half where the fold puts it (the renderer
  // follows the rays back to the paper, the check goes forward from the page).
  sim::PagePicture page = BlankPage(layout);
  const cv::Point2d dotMm = creased.paper.originMm + cv::Point2d(90.0, -25.0);
  cv::circle(page.page, PagePx(dotMm), static_cast<int>(1.5 * kPixelsPerMm * 16),
             cv::Scalar::all(0), -1, cv::LINE_AA, 4);
  const cv::Mat gray = Gray(sim::SimulatePhoto(page, layout, {}, creased, 9));
  const cv::Point2d want = Delivered(creasedSpace.FramePoint(dotMm));
  const cv::Point2d flatPlace = Delivered(flatSpace.FramePoint(dotMm));
  EXPECT_GT(cv::norm(want - flatPlace), 5.0);  // the crease moves it visibly
  EXPECT_LT(cv::norm(DarkCentre(gray, want, 6) - want), 0.25);
}

TEST(LensCamera, TheHalfOfACreaseThatFacesAwayFromTheLampIsDarker) {
  const sheet::SheetLayout layout = Layout();
  sim::PhotoConditions c = CleanCamera();
  c.tiltDeg = 0.0;
  c.lens.on = true;
  c.exposure = 0.8;
  c.paper.kind = sim::PaperKind::kCrease;
  c.paper.originMm = {layout.square.CenterX(), layout.square.CenterY()};
  c.paper.creaseDeg = 16.0;
  c.paper.creaseShare = 1.0;  // the half beyond the fold (larger x) rises, the other lies flat
  // The lamp 45 degrees high on the rising half's side: that half leans away from it and
  // catches sin(45 - 16) / sin(45) of the light, 0.69.
  c.paper.lightBearingDeg = 0.0;
  c.paper.lightElevationDeg = 45.0;
  const cv::Mat gray = Gray(sim::SimulatePhoto(BlankPage(layout), layout, {}, c, 4));
  const sim::SheetInSpace space(layout, c);
  const auto brightness = [&](double dxMm) {
    const cv::Point2d at = Delivered(space.FramePoint(c.paper.originMm + cv::Point2d(dxMm, 0.0)));
    return cv::mean(
        gray(cv::Rect(static_cast<int>(at.x) - 5, static_cast<int>(at.y) - 5, 11, 11)))[0];
  };
  const double flatHalf = brightness(-40.0);
  const double risingHalf = brightness(40.0);
  // In display values, past the camera's tone curve, flare and the exposure's scale.
  EXPECT_GT(risingHalf / flatHalf, 0.78);
  EXPECT_LT(risingHalf / flatHalf, 0.9);
}

TEST(LensCamera, ABowLiftsTheEdgesByItsHeightAndKeepsThePaperLength) {
  const sheet::SheetLayout layout = Layout();
  sim::PaperShape bow;
  bow.kind = sim::PaperKind::kBow;
  bow.originMm = {layout.pageWidth / 2.0, layout.pageHeight / 2.0};
  bow.liftMm = 8.0;
  const sim::PaperSurface surface(bow, layout.pageWidth, layout.pageHeight);
  // The page's left and right edges rise by the lift (the corners are farthest along x).
  EXPECT_NEAR(surface.Lift({0.0, 30.0}).z, 8.0, 0.05);
  EXPECT_NEAR(surface.Lift({layout.pageWidth, 100.0}).z, 8.0, 0.05);
  EXPECT_NEAR(surface.Lift(bow.originMm).z, 0.0, 1e-9);
  // The paper does not stretch: the edge's point lies nearer the middle over the desk by the arc
  // length a parabola of that lift adds (about 2/3 lift^2 / half width).
  const double half = layout.pageWidth / 2.0;
  const cv::Point3d edge = surface.Lift({layout.pageWidth, 100.0});
  EXPECT_NEAR(half - (edge.x - bow.originMm.x), 2.0 / 3.0 * 64.0 / half, 0.03);
  // Desk and page points go back and forth.
  const cv::Point2d p(40.0, 170.0);
  const cv::Point3d lifted = surface.Lift(p);
  EXPECT_LT(cv::norm(surface.PageAt({lifted.x, lifted.y}) - p), 1e-3);
  EXPECT_NEAR(surface.HeightAt({lifted.x, lifted.y}), lifted.z, 1e-6);
}

TEST(LensCamera, WithoutDistortionAndOnFlatPaperTheFrameIsThePinholeRenderers) {
  const sheet::SheetLayout layout = Layout();
  const sim::PagePicture page = sim::MakePagePicture(layout);
  sim::SheetAnswers answers;
  cv::RNG rng(3);
  answers.marks = accuracy::SampleAnswers(layout, rng);
  sim::PhotoConditions pinhole = CleanCamera();
  pinhole.tiltDeg = 22.0;
  pinhole.rotationDeg = 5.0;
  pinhole.blurSigma = 0.6;
  pinhole.clutter = 5;
  sim::PhotoConditions lens = pinhole;
  lens.lens.on = true;
  const cv::Mat a = Gray(sim::SimulatePhoto(page, layout, answers, pinhole, 21));
  const cv::Mat b = Gray(sim::SimulatePhoto(page, layout, answers, lens, 21));
  cv::Mat diff;
  cv::absdiff(a, b, diff);
  EXPECT_LT(cv::mean(diff)[0], 0.3);
  // Only where the page's edge meets the desk may single pixels differ by more.
  EXPECT_LT(cv::countNonZero(diff > 6), 200);
  // And the corners agree.
  const std::vector<cv::Point2d> ca = sim::SquareCorners(layout, pinhole);
  const std::vector<cv::Point2d> cb = sim::SquareCorners(layout, lens);
  for (size_t i = 0; i < 4; ++i) EXPECT_LT(cv::norm(ca[i] - cb[i]), 1e-6);
}

TEST(LensCamera, EveryPublishedLensUndistortsBackAcrossTheFrame) {
  for (const accuracy::PublishedLens& published : accuracy::PublishedLenses()) {
    SCOPED_TRACE(published.name);
    sim::PhotoConditions c;
    c.focalPx = published.fx;
    c.lens = accuracy::CameraOf(published);
    const sim::UprightLens lens = sim::MakeUprightLens(c.lens, c.focalPx);
    double worst = 0.0;
    for (int y = 0; y < sim::kFrameHeight; y += 8) {
      for (int x = 0; x < sim::kFrameWidth; x += 8) {
        const cv::Point2d d((x - lens.cx) / lens.fx, (y - lens.cy) / lens.fy);
        const std::optional<cv::Point2d> u = sim::Undistort(lens.d, d);
        ASSERT_TRUE(u);
        worst = std::max(worst, cv::norm(sim::Distort(lens.d, *u) - d) * lens.fx);
      }
    }
    EXPECT_LT(worst, 1e-6);
  }
}

TEST(LensCamera, BentSheetsAndStrongLensesKeepTheirWholeOutlineInsideTheFrame) {
  const sheet::SheetLayout layout = Layout();
  accuracy::ConditionRange range;
  range.squareWidthPx = {440.0, 480.0};
  cv::RNG rng(17);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE("draw " + std::to_string(i));
    const accuracy::DrawnConditions d =
        accuracy::SampleConditions(range, layout, rng, [&](sim::PhotoConditions& c, cv::RNG& g) {
          c.lens.on = true;
          c.lens.distortion.k1 = g.uniform(-0.1, 0.1);  // pincushion pushes the sides outwards
          c.lens.distortion.k2 = accuracy::PairedK2(c.lens.distortion.k1);
          c.paper.kind = sim::PaperKind::kBow;
          c.paper.originMm = {layout.pageWidth / 2.0, layout.pageHeight / 2.0};
          c.paper.liftMm = 10.0;
          c.paper.directionDeg = g.uniform(0.0, 1.0) < 0.5 ? 0.0 : 90.0;
        });
    for (const cv::Point2d& p : sim::SquareOutline(layout, d.conditions, 50)) {
      EXPECT_GE(p.x, accuracy::kFrameMargin - 0.05);
      EXPECT_LE(p.x, sim::kFrameWidth - 1 - accuracy::kFrameMargin + 0.05);
      EXPECT_GE(p.y, accuracy::kFrameMargin - 0.05);
      EXPECT_LE(p.y, sim::kFrameHeight - 1 - accuracy::kFrameMargin + 0.05);
    }
  }
}

}  // namespace
