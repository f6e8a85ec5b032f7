// Finding the sheet's thick square frame among the labelled marks and straightening the sheet
// onto the whole picture by a perspective warp.
#pragma once

#include <opencv2/core.hpp>

#include "engine/label_components.h"

namespace quorvel {

// Result codes of LocateSheet below 1.
enum LocateCode : int {
  kLocateNoComponent = 0,       // count is 0 (or the arguments do not fit together)
  kLocateBadLabel = -1,         // the map holds a number above count (or below 0)
  kLocateEmpty = -2,            // no component has a pixel
  kLocateTooCloseToBound = -3,  // the largest component leaves the band 10..W-10, 10..H-10
  kLocateTooSmall = -4,         // its bounding box extents multiply to less than 100
  kLocateNoCorner = -5,         // a corner search met fewer than 11 of its pixels
  kLocateNoSquare = -6,         // the warped outline covers less than 70 % of the border
};

// Takes the largest component of map (the dilated marks; ties to the lower number) as the sheet
// frame, checks margin and size, finds its corners by diagonal searches from the picture's
// corners, maps them onto the picture's corners and warps rawMarks into sheetMarks and gray into
// sheetGray (nearest neighbour; pixels mapped from outside the frame keep the cleared 0).
// All images CV_8UC1 of gray's size, the map of the same size; the caller clears both outputs
// (outputs of another size are made and cleared here). Returns the component number (>= 1) when
// the sheet was found, else a LocateCode. Outputs are written only for >= 1 and -6.
int LocateSheet(const LabelMap& map, int count, const cv::Mat& rawMarks, cv::Mat& sheetMarks,
                const cv::Mat& gray, cv::Mat& sheetGray);

}  // namespace quorvel
