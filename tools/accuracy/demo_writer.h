// Writes the demo: a sheet template, its answer key and a short series of camera frames (a desk,
// a sheet laid down, held still, replaced by another), all from fixed seeds, and plays the
// frames through the reader as the program would.
#pragma once

#include <string>

namespace quorvel::accuracy {

// Writes sheet.jpg, sheet.jpg.dat, key.txt and frames/000.jpg ... into dir, then prints what
// the reader makes of each frame. Returns false and sets error when a file cannot be written
// or the frames do not play as intended.
bool WriteDemo(const std::string& dir, std::string* error);

}  // namespace quorvel::accuracy
