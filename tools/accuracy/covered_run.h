// Covered sheets: the same sheet photographed clean and with a hand, a pen or another sheet of
// paper lying over it, graded as a still picture with the cover check (as quorvel-grade grades it
// beside the template picture) and followed as a recorded reading run while it lies still.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/cover_check.h"
#include "sheet/sheet_layout.h"
#include "simulator/sheet_covers.h"
#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel::accuracy {

// The template's extras as its file gives them: the number block and the orientation mark.
TemplateExtras LayoutExtras(const sheet::SheetLayout& layout);

// The template picture as quorvel-grade finds it beside the template file (the renderer's picture
// written as a JPEG and read back in gray), prepared for the cover check. False when it cannot be.
bool TemplateCoverReference(const sheet::SheetLayout& layout, const QuestionList& questions,
                            const TemplateExtras& extras, CoverReference& reference);

// A cover of `kind` at a random place over the sheet, of a size it has in life: a hand (palm 90 to
// 115 mm) over the square or just off its edge, its arm coming from below or from a side; a pen
// (125 to 150 mm, 8 to 11 mm thick) lying anywhere on the square; a sheet of paper (120 to 220 mm
// wide, half of them printed) over 20 to 60 % of the square from one of its sides.
sim::Cover RandomCover(sim::CoverKind kind, const sheet::SheetLayout& layout, cv::RNG& rng);

// Whether the cover lies over the middle of a bubble that is filled in or on the key: only then
// can grading the covered sheet give a wrong score.
bool HidesMarks(const sim::Cover& cover, const sheet::SheetLayout& layout,
                const QuestionList& questions, const std::vector<int>& answers);

// What became of one frame shown to both routes.
struct CoveredFrame {
  std::string stillStatus;
  bool located = false;        // still route: the sheet was found (covered or graded)
  bool calledCovered = false;  // still route: status covered
  bool scored = false;         // still route: a score given
  bool wrongScore = false;     // scored, and the score differs from what the marks earn
  bool uncertain = false;      // scored, and its reading is uncertain
  bool hidesMarks = false;     // the cover lies over a filled or keyed bubble
  int differingCells = 0;      // what the cover check weighed on the straightened sheet
  int recordedRight = 0;       // recording: records of the sheet's marks and score
  int recordedWrong = 0;       // recording: records of other marks or another score
  int needsLook = 0;           // recording: sent to "needs a look"
};

struct CoveredOptions {
  sheet::SheetOptions sheet;
  int sheets = 0;
  bool tuning = false;  // the tuning seeds instead of the measuring ones
  int passes = 6;       // recording: passes of the sheet lying still under its cover
  bool verbose = false;
  std::string dumpDir;  // set: the frames of located covered sheets not called covered, and
                        // of clean ones called covered, are written here (all when verbose)
};

// Draws `sheets` sheets over the condition range, shows each clean and under each kind of cover,
// and prints per kind what the still route and the recording made of them. Returns 1 when a
// covered frame was scored wrong and certain or recorded wrong, else 0 (2 on a bad sheet).
int PlayCovered(const CoveredOptions& options);

}  // namespace quorvel::accuracy
