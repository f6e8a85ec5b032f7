// The printed page as the photo simulator needs it, drawn by the sheet renderer (needs Qt Gui and
// a QGuiApplication for the fonts).
#pragma once

#include "sheet/sheet_layout.h"
#include "simulator/photo_simulator.h"

namespace quorvel::sim {

// The page at pixelsPerMm, with its boxes found where the picture shows them: 8 is fine enough
// for every camera distance the simulator models.
PagePicture MakePagePicture(const sheet::SheetLayout& layout, double pixelsPerMm = 8.0);

}  // namespace quorvel::sim
