// How well the paper of a straightened sheet is lit where it is dimmest: the dark-mark detector
// asks a fixed step in gray levels of a mark, so where a shadow or dim light leaves the paper too
// dark, a pencil mark no longer makes that step and its box reads empty with nothing to show doubt.
#pragma once

#include <opencv2/core.hpp>

namespace quorvel {

// Scratch of DimmestPaper, kept by the work set.
struct PaperLightWork {
  cv::Mat cells;  // the sheet in cells of 4 x 4 pixels, averaged
  cv::Mat lit;    // each cell's brightest neighbour: the paper's level there
};

// The paper's level (0..255) where it is dimmest on `sheetGray` (the straightened, stretched
// CV_8UC1 sheet, the square's line on its edges): the brightest 4 x 4 average within 10 pixels of
// each place, least over the sheet inside its line. 255 for a picture too small to judge.
int DimmestPaper(const cv::Mat& sheetGray, PaperLightWork& work);

}  // namespace quorvel
