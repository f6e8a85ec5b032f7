// How sure a graded pass is of what it read: every bubble's dark share next to the decision made
// on it, and which questions (and student-number digits) lie too near the fill threshold to be
// trusted. An observer of the reading loop; it changes nothing the loop decides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/form_reading.h"
#include "engine/frame_pipeline.h"
#include "template/question_list.h"

namespace quorvel {

// The band around the fill threshold inside which a bubble's reading is not trusted, in
// thousandths of the threshold: a bubble is uncertain when
//   lowerPermille * FillThreshold <= 1000 * darkCount <= upperPermille * FillThreshold
// (both edges inside the band; whole numbers, so an edge is exact). Grading marks a bubble filled
// when darkCount > FillThreshold (half the first question's window area), so lower < 1000 < upper
// keeps the band around that decision for every question, whatever its own window size. On
// windows of the first question's size the band is, in dark share (dark pixels / window area),
// [lowerPermille / 2000, upperPermille / 2000]. Negative values count as 0.
struct ConfidenceBand {
  int32_t lowerPermille = 0;
  int32_t upperPermille = 0;
};

// Chosen with `quorvel-accuracy --confidence 1000` (100-question sheet, 4 options; 1000 frames
// over the condition range from seed 1000001 and 400 frames of heavy blur and tilt from seed
// 2000001, apart from the seeds behind the accuracy figures). Over the condition range 990 of the
// 994 sheets read right are certain (99.6 %); none of the 200 misread sheets (6 in the range, 194
// among the hard frames) is. An upper edge of 1200 leaves only 98.9 % of right sheets certain; a
// lower edge of 700 lets a misread hard frame through as certain. Over the range, filled bubbles
// lie at shares of 0.35 and up, empty ones below 0.10.
inline constexpr ConfidenceBand kDefaultConfidenceBand{500, 1100};

// Paper dimmer than this where it is dimmest on the straightened sheet (FrameOutcome's
// dimmestPaper) leaves the whole reading uncertain: there a pencil mark may stay below the
// detector's step and read as an empty box, far from the band. Chosen with `quorvel-accuracy
// --hard-light 8000 --tuning`: the sheets misread yet certain there had their dimmest paper at
// 66-117, and over the condition range (`--frames 300`) no sheet read right had it below 125.
inline constexpr int kDimPaperLevel = 120;

// What one question read, and how sure of it.
struct QuestionReading {
  int32_t markedMask = 0;
  std::vector<double> darkShares;  // per bubble: darkCount / window area (0 for an empty window)
  // A bubble lies in the band, the window cannot be judged, or the pass found the question's
  // printed boxes beside its windows (FrameOutcome::windowsOffBoxes).
  bool uncertain = false;
};

// What a located pass read from the sheet.
struct SheetReading {
  std::vector<QuestionReading> questions;  // in list order
  float score = 0.0f;
  std::string scoreText;
  std::string number;                 // student number, one character a digit ("" when none)
  std::vector<bool> digitsUncertain;  // per character of number
  // Something lay over the sheet (see SheetCovered): bubbles under it read as empty, so the
  // whole reading is in doubt though no single bubble is.
  bool covered = false;
  // Part of the paper too dim to show a pencil mark for sure (kDimPaperLevel).
  bool dimPaper = false;
  // The form read from the template's form block (hasForm); blank without one. A form that is
  // not plainly one bubble (FormNeedsLook) leaves the reading uncertain: no key may be guessed.
  bool hasForm = false;
  FormReading form;

  bool Uncertain()
      const;  // covered, dim, any question or digit uncertain, or the form needs a look
  std::vector<int> UncertainQuestions() const;  // positions (0 = question 1), ascending
  std::vector<int> UncertainDigits() const;     // positions in number, ascending
  // Same marks on every question, the same number and the same form (the shares and flags may
  // differ).
  bool SameMarks(const SheetReading& other) const;
};

// True when a bubble with darkCount dark pixels lies in the band around `threshold` (the value
// FillThreshold gives). A threshold of 0 or below cannot be judged: every bubble is uncertain.
bool InConfidenceBand(int32_t darkCount, int64_t threshold, const ConfidenceBand& band);

// Builds the reading of a graded list (ProcessFrame's `graded`) and the pass's outcome.
SheetReading ReadConfidence(const QuestionList& graded, const FrameOutcome& outcome,
                            const ConfidenceBand& band = kDefaultConfidenceBand);

}  // namespace quorvel
