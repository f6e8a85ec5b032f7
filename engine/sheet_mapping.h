// Straightening a sheet whose square shows curved sides: the perspective transform from the
// square's corners, corrected by a displacement that follows the traced sides and is blended
// across the sheet between opposite sides (a Coons patch), optionally through a lens model.
// A crease or a curl moves the sheet's windows with the paper instead of leaving them beside
// their boxes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/lens_model.h"
#include "engine/simd_level.h"
#include "engine/square_sides.h"

namespace quorvel {

// The mapping from straightened sheet pixels to picture pixels, and its scratch; kept by the
// work set so that building it pass after pass allocates nothing new.
struct SheetMapping {
  cv::Size sheet;
  LensModel lens;
  cv::Matx33d toIdeal;  // sheet coordinates -> picture coordinates of an ideal camera
  // How far each side lies off the straight sheet edge, in sheet pixels across it, per pixel
  // along it: top and bottom per column (down positive), right and left per row (right positive).
  std::array<std::vector<float>, 4> shift;
  // Picture positions of a coarse grid of sheet pixels, row by row, and where its nodes lie.
  std::vector<cv::Point2f> grid;
  std::vector<int> gridX, gridY;
  std::vector<cv::Point2f> row;  // a grid row interpolated for one sheet row
  std::vector<int32_t> offsets;  // a sheet row's source offsets (-1: outside the picture)
  cv::Mat marksCopy;             // the marks, when their row step differs from the gray frame's
};

// Builds the mapping onto a sheet of `sheet` size whose square's outer edge runs through the
// traced sides (as TraceSquareSides gives them, picture pixels of a picture seen through `lens`),
// so that the sheet's border pixels lie half a pixel inside that edge. Returns false when the
// corners give no perspective transform.
bool BuildSheetMapping(const SquareCorners& corners, const SquareSides& sides,
                       const LensModel& lens, cv::Size sheet, SheetMapping& mapping);

// Where the mapping shows sheet point s in the picture (exact, not through the coarse grid).
cv::Point2d MapSheetPoint(const SheetMapping& mapping, cv::Point2d s);

// Straightens marks into sheetMarks and gray into sheetGray (all CV_8UC1; sources of one size,
// outputs of the mapping's sheet size) by nearest neighbour through the coarse grid; pixels
// mapped from outside the picture get 0. limit caps the vector instructions used (the pixels are
// the same at every level).
void WarpAlongSides(SheetMapping& mapping, const cv::Mat& marks, cv::Mat& sheetMarks,
                    const cv::Mat& gray, cv::Mat& sheetGray,
                    quorvel::SimdLevel limit = quorvel::SimdLevel::kAvx512);

}  // namespace quorvel
