// Things lying over the sheet in a photo: a hand, a pen, another sheet of paper. Each is laid out
// in the page's millimetres, so that it lies where asked on the sheet whatever the camera, and is
// drawn into the desk scene through the sheet's own projection, with its shading and the shadow it
// casts on the sheet. Pictures are BGR CV_8UC3 in display values.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

namespace quorvel::sim {

enum class CoverKind { kHand, kPen, kPaper };

// One thing over the sheet. Positions in page millimetres (the page's top-left corner is 0, 0;
// y runs down the page), angles in degrees from the page's x axis towards its y axis.
struct Cover {
  CoverKind kind = CoverKind::kHand;
  // Hand: the middle of the palm. Pen: its middle. Paper: its centre.
  cv::Point2d atMm{0.0, 0.0};
  // Hand: the way the fingers point (the arm runs off the other way). Pen: its axis, towards the
  // tip. Paper: its long side.
  double angleDeg = 0.0;
  // Hand: the palm's length (about 100 mm for an adult). Pen: its length. Paper: its width (the
  // other side is 1.41 times as long).
  double sizeMm = 100.0;
  double thicknessMm = 9.0;  // pen: its diameter
  bool printed = false;      // paper: lines of small print on it
  uint64_t seed = 1;         // colours, shape details and the shadow's fall
};

// Maps a page point (millimetres) to a scene pixel.
using PageToScene = std::function<cv::Point2d(cv::Point2d)>;

// Draws the covers over `scene` in order (the last on top); `toScene` places the page on it.
void DrawCovers(cv::Mat& scene, const std::vector<Cover>& covers, const PageToScene& toScene);

// The cover's parts in page millimetres, each a polygon, without its shadow: what it hides of the
// sheet (a hand's palm, fingers and arm, a pen's body and tip, the paper's sheet).
std::vector<std::vector<cv::Point2d>> CoverOutline(const Cover& cover);

}  // namespace quorvel::sim
