// Labelling that also sums up each component (pixel count and bounding box) on its last pass, and
// the sheet locator that takes those sums instead of reading the whole label map once more: the
// frame pipeline's way through both steps, with the results of LabelComponents and LocateSheet.
#pragma once

#include <span>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/component_summary.h"
#include "engine/label_components.h"
#include "engine/square_sides.h"

namespace quorvel::internal {

// LabelComponents, and summaries[k] for every component k = 1..M (entry 0 unused); the vector
// keeps its capacity from call to call.
int LabelAndSummarize(const cv::Mat& mask, LabelMap& map, std::vector<ComponentSummary>& summaries);

// What becomes of the two output pictures.
enum class SheetOutputs {
  kClearedByCaller,  // as LocateSheet: the caller cleared them; pixels from outside keep the 0
  kWrittenInFull,    // cleared here when nothing is warped, and the warp writes 0 from outside
  // As kWrittenInFull, except that a square's warp is left to FinishLocatedWarp (its border is
  // checked on the few pixels it needs), for a caller that may straighten the sheet otherwise.
  kWarpPending,
};

// What the locator found on its way, for the straightening along the sides: the square's
// component and its corners (set when the result is >= 1 or -6), 0 and unset otherwise.
struct FoundSquare {
  int component = 0;
  SquareCorners corners;
  // With kWarpPending: the warp still to be made, from the picture onto the sheet.
  bool warpPending = false;
  cv::Matx33f transform;
};

// LocateSheet for a map whose components are summed up in summaries (count = size - 1, as
// LabelAndSummarize made them). The outputs must be CV_8UC1 of gray's size.
int LocateSummarizedSheet(const LabelMap& map, std::span<const ComponentSummary> summaries,
                          const cv::Mat& rawMarks, cv::Mat& sheetMarks, const cv::Mat& gray,
                          cv::Mat& sheetGray, SheetOutputs outputs, FoundSquare* found = nullptr);

// Writes the warp a kWarpPending locate left (the pictures as kWrittenInFull gives them); does
// nothing when none is pending.
void FinishLocatedWarp(FoundSquare& found, const cv::Mat& rawMarks, cv::Mat& sheetMarks,
                       const cv::Mat& gray, cv::Mat& sheetGray);

}  // namespace quorvel::internal
