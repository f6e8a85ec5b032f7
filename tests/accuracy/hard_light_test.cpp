// The hard-light measurement draws what it names: every frame's square keeps its margin, the
// conditions stay in their ranges, and the shadow's edge crosses the square's line and darkens the
// picture on its side by the drawn depth.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "sheet/sheet_layout.h"
#include "simulator/photo_simulator.h"
#include "tools/accuracy/hard_light_run.h"
#include "tools/accuracy/seed_ranges.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;

sheet::SheetLayout Layout() {
  const std::optional<sheet::SheetLayout> layout =
      sheet::MakeLayout(sheet::SheetOptions{}, nullptr);
  EXPECT_TRUE(layout);
  return *layout;
}

// Which side of the shadow's edge a point lies on (+1: the shadowed side).
int Side(const sim::PhotoConditions& c, cv::Point2d p) {
  const double a = c.shadowEdgeDeg * CV_PI / 180.0;
  const double d = (p.x - c.shadowEdgeAt.x) * std::sin(a) - (p.y - c.shadowEdgeAt.y) * std::cos(a);
  return d > 0.0 ? 1 : -1;
}

TEST(HardLight, EveryDrawKeepsTheMarginAndCrossesTheSquaresLineWithItsShadow) {
  const sheet::SheetLayout layout = Layout();
  cv::RNG rng(kHardLightTuningSeed);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("draw " + std::to_string(i));
    const DrawnConditions d = DrawHardLight(layout, rng);
    const sim::PhotoConditions& c = d.conditions;
    EXPECT_FALSE(d.shrunk);
    EXPECT_GE(c.exposure, 0.35);
    EXPECT_LE(c.exposure, 0.65);
    EXPECT_GE(c.blurSigma, 0.9);
    EXPECT_LE(c.blurSigma, 1.6);
    EXPECT_GE(c.shadowDepth, 0.4);
    EXPECT_LE(c.shadowDepth, 0.8);
    EXPECT_GE(c.lightGradient, 0.2);
    EXPECT_LE(c.lightGradient, 0.6);
    EXPECT_GE(c.jpegQuality, 50);
    EXPECT_LE(c.jpegQuality, 90);
    EXPECT_GT(c.shadowEdgeSoftPx, 0.0);
    const std::vector<cv::Point2d> corners = sim::SquareCorners(layout, c);
    int shadowed = 0;
    for (const cv::Point2d& p : corners) {
      EXPECT_GE(p.x, kHardLightMargin - 0.01);
      EXPECT_LE(p.x, sim::kFrameWidth - 1 - kHardLightMargin + 0.01);
      EXPECT_GE(p.y, kHardLightMargin - 0.01);
      EXPECT_LE(p.y, sim::kFrameHeight - 1 - kHardLightMargin + 0.01);
      shadowed += Side(c, p) > 0;
    }
    // The edge runs through the square: some corners lie in the shadow and some in the light.
    EXPECT_GT(shadowed, 0);
    EXPECT_LT(shadowed, 4);
  }
}

TEST(HardLight, TheShadowDarkensThePictureOnItsSideOfTheEdge) {
  sim::PhotoConditions c;
  c.sheetPresent = false;
  c.clutter = 0;
  c.noiseSigma = 0.0;
  c.jpegQuality = 0;
  c.lightGradient = 0.0;
  c.shadowDepth = 0.6;
  c.shadowEdgeAt = {320.0, 240.0};
  c.shadowEdgeDeg = 90.0;  // a vertical edge, the shadow on the right of the upright view
  c.shadowEdgeSoftPx = 6.0;
  const sheet::SheetLayout layout = Layout();
  cv::Mat gray;
  cv::cvtColor(sim::SimulatePhoto({}, layout, {}, c, 5), gray, cv::COLOR_BGR2GRAY);
  // The frame is the upright view turned by half a turn: the shadowed side is on its left.
  const double shadowed = cv::mean(gray(cv::Rect(200, 200, 60, 80)))[0];
  const double lit = cv::mean(gray(cv::Rect(380, 200, 60, 80)))[0];
  c.shadowDepth = 0.0;
  cv::cvtColor(sim::SimulatePhoto({}, layout, {}, c, 5), gray, cv::COLOR_BGR2GRAY);
  const double unshadowed = cv::mean(gray(cv::Rect(200, 200, 60, 80)))[0];
  const double litBefore = cv::mean(gray(cv::Rect(380, 200, 60, 80)))[0];
  // 60 % of the light taken away: the display value falls to about 0.4^(1/2.2) of it.
  EXPECT_NEAR(shadowed / unshadowed, std::pow(0.4, 1.0 / 2.2), 0.05);
  EXPECT_NEAR(lit / litBefore, 1.0, 0.02);
}

TEST(HardLight, ItsSeedBlocksAreKeptApart) {
  EXPECT_FALSE(TouchesTuningSeeds(kHardLightSeed, kSeedBlock));
  EXPECT_TRUE(TouchesTuningSeeds(kHardLightTuningSeed, 1));
  EXPECT_TRUE(TouchesTuningSeeds(kHardLightTuningSeed + kSeedBlock - 1, 1));
}

}  // namespace
