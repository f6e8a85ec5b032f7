#include "engine/orientation_check.h"

#include <cstdint>

#include "engine/internal/pixel_helpers.h"

namespace quorvel {

namespace {

constexpr uchar kMarkValue = 255;

// More than half of the window at (x, y) is marked; false for a window that does not fit.
bool ShowsMark(const cv::Mat& marks, int64_t x, int64_t y, int32_t w, int32_t h) {
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w >= marks.cols || y + h >= marks.rows) {
    return false;
  }
  const int64_t dark =
      internal::CountInWindow(marks, static_cast<int>(x), static_cast<int>(y), w, h, kMarkValue);
  return 2 * dark > int64_t{w} * h;
}

}  // namespace

OrientationFound CheckOrientation(const cv::Mat& sheetMarks, const OrientationMark& mark) {
  if (!internal::IsGray8(sheetMarks)) return OrientationFound::kNone;
  const bool home = ShowsMark(sheetMarks, mark.x, mark.y, mark.boxWidth, mark.boxHeight);
  const bool turned =
      ShowsMark(sheetMarks, int64_t{sheetMarks.cols} - mark.x - mark.boxWidth,
                int64_t{sheetMarks.rows} - mark.y - mark.boxHeight, mark.boxWidth, mark.boxHeight);
  if (home && !turned) return OrientationFound::kInPlace;
  if (turned && !home) return OrientationFound::kTurned;
  return OrientationFound::kNone;
}

}  // namespace quorvel
