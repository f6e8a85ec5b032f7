// Telling which way round a straightened sheet lies, from the small solid mark that the sheet
// prints inside its square near one corner.
#pragma once

#include <opencv2/core.hpp>

#include "template/orientation_mark.h"

namespace quorvel {

enum class OrientationFound {
  kInPlace,  // the mark is where the template puts it, its 180-degree place is empty
  kTurned,   // the mark shows at the 180-degree place only: the sheet lies the other way round
  kNone,     // neither place shows it alone (no mark, both dark, or a window off the picture)
};

// Checks the mark on sheetMarks (CV_8UC1, the straightened mark mask): a place shows the mark
// when more than half of its window's pixels are 255. The 180-degree place of the window with
// corner (x, y) is the one with corner (W - x - w, H - y - h). Windows that do not lie inside the
// picture with a column and a row to spare count as empty, as answer windows do.
OrientationFound CheckOrientation(const cv::Mat& sheetMarks, const OrientationMark& mark);

}  // namespace quorvel
