// Measures a picture of the printed page: where it shows the sheet square and every answer box.
// The photo simulator fills the boxes where the page shows them, not where the layout meant
// them to be, and the tests hold the template against the same measurements.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"

namespace quorvel::sim {

// Every answer box of a layout as the picture shows it, per question and option in layout order;
// empty where the picture shows no box near the layout's place for it.
using PrintedBoxes = std::vector<std::vector<std::optional<sheet::RectMm>>>;

// Positions are in millimetres on the page, with the picture's pixel i spanning i / pixelsPerMm
// to (i + 1) / pixelsPerMm. Boxes are found by their light red outline (the drop-out ink): the
// centre is the middle between the centre lines of opposite sides, measured to a fraction of a
// pixel from the antialiased ink. `page` is BGR CV_8UC3 of the whole page, before any marks.
// The layout only says which box is which.
PrintedBoxes FindPrintedBoxes(const cv::Mat& page, double pixelsPerMm,
                              const sheet::SheetLayout& layout);

// The outer edge of the sheet square (the largest dark shape on the page), to a fraction of a
// pixel from the antialiased edges of its four lines; nothing when the page shows no square.
std::optional<sheet::RectMm> FindPrintedSquare(const cv::Mat& page, double pixelsPerMm);

}  // namespace quorvel::sim
