// The progress line quorvel-grade keeps on a terminal while it grades: a bar, the pictures done,
// the pictures graded per second and the time left at that pace.
#pragma once

#include <cstddef>
#include <string>

namespace quorvel {

// The line for `done` of `total` pictures after `seconds`, at most `columns - 1` characters wide
// (a line as wide as the terminal would wrap). The pace and the time left are left out until a
// picture is done. Example: "[#######-------] 12/40  3.2 pictures/s  0:09 left".
std::string ProgressLine(size_t done, size_t total, double seconds, int columns);

// "0:09", "12:30", "1:02:03" for a number of seconds (rounded up, so that "0:00" means done).
std::string DurationText(double seconds);

}  // namespace quorvel
