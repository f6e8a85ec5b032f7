// Sheets in hard light: dim paper, blur past a pixel, a deep shadow whose edge crosses the square's
// line in every frame and light falling steeply across, graded as still pictures and reported by
// blur and by the shadow's depth (located, read right, wrong and uncertain, wrong yet certain).
#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"
#include "tools/accuracy/accuracy_run.h"

namespace quorvel::accuracy {

// Distance of the square from the frame's edges in the hard-light frames, in pixels.
inline constexpr double kHardLightMargin = 10.0;

// The condition range made hard: paper brightness 35-65 %, blur sigma 0.9-1.6 px, noise 1-7
// levels, JPEG 50-90, light falling 20-60 % across; the blob shadow is off (the edge shadow of
// DrawHardLight takes its place), the square kHardLightMargin inside the frame.
ConditionRange HardLightRange();

// One frame's conditions: drawn from HardLightRange, then a shadow 40-80 % deep with a straight
// edge softened over 3-25 px that runs through a point of the square's inner part at any angle,
// so that it crosses the square's line twice.
DrawnConditions DrawHardLight(const sheet::SheetLayout& layout, cv::RNG& rng);

struct HardLightOptions {
  sheet::SheetOptions sheet;
  int frames = 0;
  int firstFrame = 0;   // frames from the block's first seed + firstFrame on
  bool tuning = false;  // the tuning seeds instead of the measuring ones
  bool verbose = false;
  std::string dumpDir;  // set: frames not located or not read right are written here
};

// Grades `frames` hard-light frames and prints the tables. Returns 1 when a frame was read wrong
// (or scored wrong) and yet certain, 2 on a sheet that cannot be made, else 0.
int PlayHardLight(const HardLightOptions& options);

}  // namespace quorvel::accuracy
