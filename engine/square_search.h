// Finding the sheet's square when the dark-mark mask loses its line (blur, dim light, a shadow
// across it): dark against the paper around in the stretched frame, outlines of the dark parts,
// the largest outline's extreme points taken as the corners, tried from the largest outline on.
// Only the corners are found here; the sides are traced as for any square, and a square found
// so must show the sheet's line all round before it is taken (ShowsSquareLine).
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "engine/square_sides.h"

namespace quorvel {

// Scratch of the search, kept by the work set.
struct SquareSearchWork {
  cv::Mat kernel;   // the closing's square
  cv::Mat pair;     // the square of two pixels whose darkest one a half-size pixel takes
  cv::Mat darkest;  // CV_8UC1: each pixel the darkest of its square of two
  cv::Mat half;     // CV_8UC1: the frame at half its size, by the darkest of each four
  cv::Mat paper;    // CV_8UC1: half the frame with its dark lines and marks closed over
  cv::Mat dark;     // CV_8UC1: darker than the paper around
  std::vector<std::vector<cv::Point>> outlines;
  std::vector<cv::Rect> boxes;
  std::vector<int> order;
};

// Candidate corners (top-left, top-right, bottom-right, bottom-left) of up to `most` outlines
// of the stretched CV_8UC1 `gray`, largest bounding box first, each inside the band `margin`
// pixels within the picture's edges (to within two pixels: the outlines are found at half size)
// and covering at least a tenth of it. Returns how many it
// wrote into candidates (resized to that), with each outline's bounding box in boxes.
int FindSquareCandidates(const cv::Mat& gray, int margin, int most, SquareSearchWork& work,
                         std::vector<SquareCorners>& candidates, std::vector<cv::Rect>& boxes);

// Whether a square traced on the stretched CV_8UC1 `gray` (corners and sides as TraceSquareSides
// gives them) is the sheet's: a convex outline covering a tenth of the picture whose every side
// shows, along most of it, a dark line about as wide as the sheet's (2 mm of its 252) with paper
// on both sides of it, each side at least a quarter darker than the paper beyond it on either
// side. Ratios, not levels: a shadow or dim light darkens the paper and the line alike. A dark
// cover, a window's frame, a box's rim on a darker desk or a shadow's edge fails it.
bool ShowsSquareLine(const cv::Mat& gray, const SquareCorners& corners, const SquareSides& sides);

}  // namespace quorvel
