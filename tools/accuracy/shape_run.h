// Sheets seen through real webcam lenses and lying creased or bowed: the project's own sheets
// (100 x 4, 60 x 4, 40 x 3 in turn) rendered by the simulator's lens camera in three dimensions
// and graded as quorvel-grade --as-camera grades them beside the template picture.
#pragma once

#include <string>

namespace quorvel::accuracy {

struct ShapeOptions {
  int lensFrames = 0;      // --lens: per lens row (ideal, two k1 ranges, published, k1 sweep)
  int creaseFrames = 0;    // --crease
  int bowFrames = 0;       // --bow
  int combinedFrames = 0;  // --combined: per row (published lens with a crease, with a bow)
  bool tuning = false;     // the modes' tuning seeds instead of the measuring ones
  // --learn-lens: the rows through the published lenses also play a reading run per lens that
  // learns it, and grade each frame once more through what was learnt before it.
  bool learnLens = false;
  // >= 0: the rows through the published lenses play only the frames through lens N (their seeds
  // unchanged), the other rows none; for looking into one lens.
  int onlyLens = -1;
  bool verbose = false;
  std::string dumpDir;  // set: the frames not read right are written here
};

// Renders and grades the frames the options ask for and prints, per condition and per bin of
// the drawn lens, crease angle and bow, what became of them. Returns 1 when a wrong score was
// given without the reading flagged uncertain, else 0 (2 when a sheet cannot be made).
int PlayShapes(const ShapeOptions& options);

}  // namespace quorvel::accuracy
