// The reading sessions' report: plays sessions of sheets with and without a student-number block
// until enough sheets were laid down, and prints what became of each kind of sheet and the pass
// log of every sheet not simply recorded once.
#pragma once

#include <vector>

#include "engine/sheet_tracker.h"
#include "sheet/sheet_layout.h"

namespace quorvel::accuracy {

struct SequencePlan {
  sheet::SheetOptions sheet;  // the sheets' questions, options and design (idDigits is not used)
  int idDigits = 8;  // every other session's sheets carry a number block this wide; 0: none
  int sheets = 200;  // sheets laid down in all
  int sessionSheets = 10;
  int firstSession = 0;
  double tiltMax = 90.0;  // caps the condition range's tilt
  // The tracker's tuning sessions instead of the figures' sessions: over the condition range
  // (seeds from kSequenceTuningSeed) or, when hard, with the camera out of focus and steep (seeds
  // from kSequenceTuningSeed + kHardTuningSessions).
  bool tuning = false;
  bool hard = false;
  bool verbose = false;  // the pass log of every sheet, not only of the ones that went wrong
  // The tracker's rules to compare on the same frames (each gets its rows); the pass logs are
  // the first rule's. Empty: the tracker's own rule.
  std::vector<TrackerOptions> rules;
};

// The hard tuning sessions' seeds start this far into the tuning block.
inline constexpr int kHardTuningSessions = 500000;

// Plays the plan and prints the report; the program's exit code (2 when a layout cannot be made).
int PlaySequences(const SequencePlan& plan);

}  // namespace quorvel::accuracy
