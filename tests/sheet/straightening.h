// The straightened picture as the reader makes it from a printed page, for the tests that hold
// the template's windows against the boxes that the page shows.
#pragma once

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"

namespace quorvel::test_support {

// The straightened picture as the reader makes it: it puts the corners it finds, which lie the
// read insets inside the square's outer corners, on the centres of the picture's corner pixels
// (0, 0), (639, 0), (639, 479) and (0, 479). `square` is the printed square's outer edge in mm.
struct Straightening {
  sheet::RectMm square;
  sheet::SheetDesign design;
  double left() const { return square.x + design.readInsetX; }
  double top() const { return square.y + design.readInsetTop; }
  double scaleX() const {
    return (sheet::kSheetPictureWidth - 1) / (square.w - 2.0 * design.readInsetX);
  }
  double scaleY() const {
    return (sheet::kSheetPictureHeight - 1) /
           (square.h - design.readInsetTop - design.readInsetBottom);
  }
  cv::Point2d ToPicture(double xMm, double yMm) const {
    return {(xMm - left()) * scaleX(), (yMm - top()) * scaleY()};
  }
};

// A sampling window (corner x, y; w x h pixels) held against the box that the page shows:
// how far its centre lies from the box's centre, in straightened pixels, and whether the window
// (pixels x - 1/2 to x + w - 1/2) lies inside the box.
struct WindowOnBox {
  double dx = 0.0;
  double dy = 0.0;
  bool inside = false;
};

inline WindowOnBox HoldWindowAgainstBox(const Straightening& s, const sheet::RectMm& box, int x,
                                        int y, int w, int h) {
  const cv::Point2d centre = s.ToPicture(box.CenterX(), box.CenterY());
  const cv::Point2d from = s.ToPicture(box.x, box.y);
  const cv::Point2d to = s.ToPicture(box.Right(), box.Bottom());
  WindowOnBox r;
  // A window of columns x to x + w - 1 has its centre at x + (w - 1) / 2.
  r.dx = x + (w - 1) / 2.0 - centre.x;
  r.dy = y + (h - 1) / 2.0 - centre.y;
  r.inside = x - 0.5 >= from.x && y - 0.5 >= from.y && x + w - 0.5 <= to.x && y + h - 0.5 <= to.y;
  return r;
}

}  // namespace quorvel::test_support
