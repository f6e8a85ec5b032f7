// The program's --list-cameras: what the camera source finds, one camera a line.
#pragma once

#include <ostream>

namespace quorvel {

// Prints "N: name" for every camera (N its position in the camera list, from 0), or
// "no camera found"; then what kept devices out of the list, one line each ("cannot open
// /dev/video0: Permission denied"). Returns 0, the program's exit code.
int ListCameras(std::ostream& out);

}  // namespace quorvel
