// The accuracy program measures the conditions it names: a drawn sheet lies inside the frame at
// the width it was drawn with (never shrunk in secret), and the measuring seeds stay clear of the
// frames the confidence band was tuned on.
#include <gtest/gtest.h>

#include "sheet/sheet_layout.h"
#include "simulator/photo_simulator.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/seed_ranges.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;

constexpr int kDraws = 150;

sheet::SheetLayout Layout() {
  const std::optional<sheet::SheetLayout> layout =
      sheet::MakeLayout(sheet::SheetOptions{}, nullptr);
  EXPECT_TRUE(layout);
  return *layout;
}

// The square's corners keep the margin from every edge of the frame.
void ExpectInsideFrame(const sheet::SheetLayout& layout, const sim::PhotoConditions& c) {
  for (const cv::Point2d& p : sim::SquareCorners(layout, c)) {
    EXPECT_GE(p.x, kFrameMargin - 0.01);
    EXPECT_LE(p.x, sim::kFrameWidth - 1 - kFrameMargin + 0.01);
    EXPECT_GE(p.y, kFrameMargin - 0.01);
    EXPECT_LE(p.y, sim::kFrameHeight - 1 - kFrameMargin + 0.01);
  }
}

TEST(ConditionDraw, ASheetTooWideForItsTiltIsDrawnAgainNotShrunk) {
  const sheet::SheetLayout layout = Layout();
  ConditionRange range;
  range.squareWidthPx = {500.0, 580.0};  // the wide end does not fit at every tilt and turn
  cv::RNG rng(11);
  int redraws = 0;
  for (int i = 0; i < kDraws; ++i) {
    const DrawnConditions d = SampleConditions(range, layout, rng);
    SCOPED_TRACE("draw " + std::to_string(i));
    EXPECT_FALSE(d.shrunk);
    EXPECT_GE(d.conditions.squareWidthPx, range.squareWidthPx.lo);
    EXPECT_LE(d.conditions.squareWidthPx, range.squareWidthPx.hi);
    ExpectInsideFrame(layout, d.conditions);
    redraws += d.redraws;
  }
  // The range really holds draws that do not fit, so the draws above went through a redraw.
  EXPECT_GT(redraws, 0);
}

TEST(ConditionDraw, ARangeWhereNothingFitsSaysItShrankTheSheet) {
  const sheet::SheetLayout layout = Layout();
  ConditionRange range;
  range.squareWidthPx = {900.0, 1000.0};
  cv::RNG rng(12);
  const DrawnConditions d = SampleConditions(range, layout, rng);
  EXPECT_TRUE(d.shrunk);
  EXPECT_LT(d.conditions.squareWidthPx, range.squareWidthPx.lo);
  ExpectInsideFrame(layout, d.conditions);
}

TEST(ConditionDraw, TheAdvisedRangeFitsWithoutRedrawing) {
  const sheet::SheetLayout layout = Layout();
  const ConditionRange range;
  cv::RNG rng(13);
  for (int i = 0; i < kDraws; ++i) {
    const DrawnConditions d = SampleConditions(range, layout, rng);
    EXPECT_FALSE(d.shrunk);
    EXPECT_GE(d.conditions.squareWidthPx, 0.6 * sim::kFrameWidth);
    EXPECT_LE(d.conditions.squareWidthPx, 0.75 * sim::kFrameWidth);
    ExpectInsideFrame(layout, d.conditions);
  }
}

TEST(SeedRanges, MeasuringSeedsThatReachATuningBlockAreCaught) {
  struct Case {
    uint64_t first;
    uint64_t count;
    bool touches;
  };
  const Case cases[] = {
      {1, 500, false},
      {kConfidenceSeed - 100, 100, false},  // ends just before the block
      {kConfidenceSeed - 100, 101, true},   // its last frame is the block's first
      {kConfidenceSeed + 500, 1, true},
      {kConfidenceHardSeed + kSeedBlock - 1, 1, true},  // the hard block's last seed
      {kConfidenceHardSeed + kSeedBlock, 500, false},
      {kMeasureSeed, 3 * kRowSeeds + 500, false},
      {kSweepSeed, 500, false},
      {kSequenceSeed, 500, false},
      // The lens and paper modes: their measured rows stay clear, their tuning blocks are caught.
      {kLensSeed, 4 * kRowSeeds + kRowSeeds, false},
      {kCreaseSeed, kRowSeeds, false},
      {kBowSeed, kRowSeeds, false},
      {kCombinedSeed, 2 * kRowSeeds, false},
      {kLensTuningSeed, 1, true},
      {kCreaseTuningSeed + 4 * kRowSeeds, 1, true},
      {kBowTuningSeed, 150, true},
      {kCombinedTuningSeed + kRowSeeds + 10, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TouchesTuningSeeds(c.first, c.count), c.touches)
        << "seeds " << c.first << " + " << c.count;
  }
}

}  // namespace
