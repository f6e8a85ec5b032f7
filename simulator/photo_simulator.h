// Photo simulator: puts a printed sheet, with chosen answers filled in like pencil or pen marks,
// on a desk in front of a webcam and renders the camera frame, with perspective, lighting,
// shadow, blur, noise, JPEG compression and a cluttered background. Deterministic for a given
// seed. Used by the tests and the accuracy measurement to prove the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"
#include "simulator/lens_camera.h"
#include "simulator/paper_surface.h"
#include "simulator/printed_page.h"
#include "simulator/sheet_covers.h"
#include "template/frame_size.h"

namespace quorvel::sim {

// The printed page as a picture: BGR CV_8UC3 of the whole (landscape) page at pixelsPerMm, and
// the answer boxes where the picture shows them, which is where the marks go (a picture made
// without them gets no marks).
struct PagePicture {
  cv::Mat page;
  double pixelsPerMm = 8.0;
  PrintedBoxes boxes;
};

// A picture of the printed page (the renderer's, or its PNG read back) with its boxes found.
PagePicture PagePictureFrom(const cv::Mat& page, double pixelsPerMm,
                            const sheet::SheetLayout& layout);

enum class MarkTool { kPencil, kPen };

// How a student filled the boxes.
struct MarkStyle {
  MarkTool tool = MarkTool::kPencil;
  double darkness = 0.75;   // share of the light the graphite or ink takes away, 0 to 1
  double strokeMm = 0.55;   // width of one stroke
  double overflowMm = 0.3;  // strokes end up to this far outside the box
  double coverage = 1.0;    // share of the box's height the scribble covers (from the top)
};

// Everything about one picture. Angles in degrees, lengths in frame pixels.
struct PhotoConditions {
  bool sheetPresent = true;
  double squareWidthPx = 520.0;  // width of the square across its middle: the camera's distance
  double tiltDeg = 20.0;         // camera axis against the sheet's normal; the sheet's top is near
  double rotationDeg = 0.0;      // the sheet turned on the desk, clockwise in the upright view
  cv::Point2d offsetPx{0.0, 0.0};  // the square's centre from the frame's centre, upright view
  double focalPx = 560.0;          // the camera's focal length (about 60 degrees across 640)
  // A lens that bends the picture, and paper that is creased or bowed: either draws the frame
  // by following each pixel's ray to the paper in three dimensions (see SheetInSpace) instead
  // of by the pinhole homography. Off and flat by default.
  LensCamera lens;
  PaperShape paper;
  double exposure = 0.85;      // brightness of lit paper, share of full scale
  double lightGradient = 0.2;  // brightness falls by this share across the frame
  double shadowDepth = 0.0;    // a soft shadow takes this share of the light where it falls
  uint64_t shadowSeed = 0;     // the shadow's shape and place; 0: from the desk's seed
  double blurSigma = 0.5;      // defocus, Gaussian sigma in frame pixels
  double noiseSigma = 3.0;     // sensor noise at mid gray, in gray levels
  int jpegQuality = 85;        // 0: no compression
  int clutter = 6;             // objects lying on the desk around the sheet
  double handReach = 0.0;      // 0: no hand; else an arm from the teacher's side up to this
                               // share of the frame's height (upright view)
  // A shadow with one straight soft edge (an arm or a book held near the lamp) instead of the
  // blob, when shadowEdgeSoftPx > 0: the edge runs through shadowEdgeAt (upright frame pixels)
  // at shadowEdgeDeg from the x axis (towards y), the shadow on the side of the normal
  // (sin, -cos) of that angle, its light falling off over about shadowEdgeSoftPx pixels.
  cv::Point2d shadowEdgeAt{0.0, 0.0};
  double shadowEdgeDeg = 0.0;
  double shadowEdgeSoftPx = 0.0;
  MarkStyle marks;
  // Things lying over the sheet (over the top one of a pile), in its page millimetres.
  std::vector<Cover> covers;
  // Seeds of parts of the picture; 0 takes the frame's seed. A series of frames of one scene
  // keeps deskSeed (and the sheet's seed) and changes noiseSeed.
  uint64_t deskSeed = 0;
  uint64_t noiseSeed = 0;
};

// The answers marked on the sheet: a bit mask per question (bit 0 = A), in layout order; a
// missing entry means nothing marked. nameWritten: a name scribbled in the name field. number:
// the student number, one digit 0 to 9 a column of the layout's number block from the leftmost,
// written into the column's box and filled in below it (digits past the block are left out).
struct SheetAnswers {
  std::vector<int> marks;
  bool nameWritten = true;
  std::string number;
  // The form bubbles filled (bit f: form f) on a sheet with a form block: one as a student fills
  // it, none or several as a sheet that must wait for a look.
  int32_t formMarks = 0;
};

// Renders the camera frame: BGR CV_8UC3, kFrameWidth x kFrameHeight, as the camera sees the
// desk, that is turned by 180 degrees against the upright view of the sheet.
cv::Mat SimulatePhoto(const PagePicture& page, const sheet::SheetLayout& layout,
                      const SheetAnswers& answers, const PhotoConditions& conditions,
                      uint64_t seed);

// The page picture with the answers filled in as `style` says; the seed fixes every stroke, so
// one sheet looks the same in every frame it lies in.
cv::Mat MarkPage(const PagePicture& page, const sheet::SheetLayout& layout,
                 const SheetAnswers& answers, const MarkStyle& style, uint64_t seed);

// A marked page (MarkPage) lying on the desk at its own place.
struct PlacedSheet {
  const cv::Mat* markedPage = nullptr;
  double rotationDeg = 0.0;        // as PhotoConditions::rotationDeg
  cv::Point2d offsetPx{0.0, 0.0};  // as PhotoConditions::offsetPx
};

// Renders the camera frame of the desk with these sheets on it, the first at the bottom of the
// pile. The camera, the light and the desk come from `camera`; its sheetPresent, rotationDeg,
// offsetPx and marks are not used. SimulatePhoto is MarkPage and this with one sheet.
cv::Mat SimulateDesk(const PagePicture& page, const sheet::SheetLayout& layout,
                     const std::vector<PlacedSheet>& sheets, const PhotoConditions& camera,
                     uint64_t seed);

// The corners of the square's outer edge in the upright view (top-left, top-right,
// bottom-right, bottom-left) for these conditions, in frame pixels (through the lens, when the
// conditions have one).
std::vector<cv::Point2d> SquareCorners(const sheet::SheetLayout& layout,
                                       const PhotoConditions& conditions);

// The square's outer edge in the upright view, `perSide` points along each side from its corner
// on (clockwise from the top-left corner), in frame pixels: through a lens or over bent paper the
// sides are curves, and the corners alone do not bound them.
std::vector<cv::Point2d> SquareOutline(const sheet::SheetLayout& layout,
                                       const PhotoConditions& conditions, int perSide);

// Moves offsetPx (and, when the sheet cannot fit, shrinks squareWidthPx) so that the square
// keeps `margin` pixels from every edge of the frame; returns false if it had to shrink. With a
// lens or bent paper the square's whole outline keeps the margin.
bool FitInFrame(const sheet::SheetLayout& layout, PhotoConditions& conditions, double margin);

// The frame's size is the camera format's; named here too for callers that reach it via sim::.
using quorvel::kFrameHeight;
using quorvel::kFrameWidth;

}  // namespace quorvel::sim
