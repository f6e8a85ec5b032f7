// Pencil and pen marks for the photo simulator: filled answer boxes as scribbles with grain,
// uneven ends and strokes that run a little outside the box, and a name in the name field.
#pragma once

#include <opencv2/core.hpp>

#include "simulator/photo_simulator.h"

namespace quorvel::sim {

// Draws the marked answers into the boxes where the page shows them (a box the page does not
// show stays unmarked), the name on the layout's first underline when asked, and the student
// number into the number block's columns where the layout puts them, onto the page picture, a
// BGR CV_8UC3 image of the whole page at pixelsPerMm.
void DrawAnswers(cv::Mat& page, double pixelsPerMm, const PrintedBoxes& boxes,
                 const sheet::SheetLayout& layout, const SheetAnswers& answers,
                 const MarkStyle& style, cv::RNG& rng);

// Scribbles one box full; `box` in millimetres on the page.
void FillBox(cv::Mat& page, double pixelsPerMm, const sheet::RectMm& box, const MarkStyle& style,
             cv::RNG& rng);

}  // namespace quorvel::sim
