// Labelling that also sums up each component (pixel count and bounding box) on its last pass, and
// the sheet locator that takes those sums instead of reading the whole label map once more: the
// frame pipeline's way through both steps, with the results of LabelComponents and LocateSheet.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/label_components.h"
#include "engine/square_sides.h"

namespace quorvel::internal {

struct ComponentSummary {
  int pixels = 0;
  int minX = 0, maxX = 0, minY = 0, maxY = 0;  // bounding box, meaningful when pixels > 0

  // No pixel yet in a picture of width x height (the box starts as the locator's steps say).
  static ComponentSummary Empty(int width, int height) { return {0, width, 0, height, 0}; }
  void Add(int x, int y) {
    ++pixels;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  // Add for the pixels first..last of row y.
  void AddRun(int first, int last, int y) {
    pixels += last - first + 1;
    minX = std::min(minX, first);
    maxX = std::max(maxX, last);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
};

// LabelComponents, and summaries[k] for every component k = 1..M (entry 0 unused); the vector
// keeps its capacity from call to call.
int LabelAndSummarize(const cv::Mat& mask, LabelMap& map, std::vector<ComponentSummary>& summaries);

// What becomes of the two output pictures.
enum class SheetOutputs {
  kClearedByCaller,  // as LocateSheet: the caller cleared them; pixels from outside keep the 0
  kWrittenInFull,    // cleared here when nothing is warped, and the warp writes 0 from outside
};

// What the locator found on its way, for the straightening along the sides: the square's
// component and its corners (set when the result is >= 1 or -6), 0 and unset otherwise.
struct FoundSquare {
  int component = 0;
  SquareCorners corners;
};

// LocateSheet for a map whose components are summed up in summaries (count = size - 1, as
// LabelAndSummarize made them). The outputs must be CV_8UC1 of gray's size.
int LocateSummarizedSheet(const LabelMap& map, std::span<const ComponentSummary> summaries,
                          const cv::Mat& rawMarks, cv::Mat& sheetMarks, const cv::Mat& gray,
                          cv::Mat& sheetGray, SheetOutputs outputs, FoundSquare* found = nullptr);

}  // namespace quorvel::internal
