// Writes the demo: a sheet template with a student-number block, its answer key and a short
// series of camera frames (a desk, a numbered sheet laid down, held still, replaced by another),
// all from fixed seeds, and plays the frames through the reader as the program would.
#pragma once

#include <string>

namespace quorvel::accuracy {

// Writes sheet.jpg, sheet.jpg.dat, key.txt and frames/000.jpg ... into dir, then prints what
// the reader makes of each frame (status, score and student number) and which sheets a reading
// run records. Returns false and sets error when a file cannot be written or the frames do not
// play as intended: a sheet read with another score or number, or unsure of its number, a score
// on the empty desk, or a run that records other than each sheet once, in order.
bool WriteDemo(const std::string& dir, std::string* error);

}  // namespace quorvel::accuracy
