// Reading sessions played frame by frame at the reading loop's pace: every frame goes through the
// reading pass (motion check, locating, grading) and its outcome to the sheet tracker, whose
// records are compared with the sheets that really lay on the desk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sheet_tracker.h"
#include "sheet/sheet_layout.h"
#include "simulator/desk_session.h"
#include "template/question_list.h"
#include "tools/accuracy/accuracy_run.h"

namespace quorvel::accuracy {

// How the sheets come and go in a random session (seconds are drawn uniformly from the ranges).
struct SessionShape {
  Range emptySeconds{0.4, 2.0};    // the desk between two sheets
  Range layDownSeconds{0.6, 1.2};  // a hand brings the sheet in from the teacher's side
  double adjustShare = 0.7;        // sheets pushed straight after they were laid down
  Range adjustSeconds{0.3, 0.8};
  Range stillSeconds{1.2, 3.0};  // left lying until the teacher takes the next one
  double handShare = 0.25;       // sheets a hand passes over while they lie still
  Range handSeconds{0.4, 0.9};
  double shadowShare = 0.15;  // sheets a shadow passes over while they lie still
  Range shadowSeconds{0.6, 1.2};
  Range shadowDepth{0.3, 0.5};
  Range afterPassingSeconds{0.6, 1.5};  // still again after the hand or shadow has gone
  double onTopShare = 0.3;              // sheets laid on top of the one before, no empty desk
  Range takeAwaySeconds{0.5, 1.0};
};

// A session of `sheets` sheets: one camera, light and desk drawn from the condition range, each
// sheet with its own answers (and its own number when the layout has a number block), pencil or
// pen, turn and place.
sim::DeskSession RandomSession(const sheet::SheetLayout& layout, const ConditionRange& range,
                               const SessionShape& shape, int sheets, cv::RNG& rng);

// The loop's pace: a pass takes this long to grab and grade, then pauses as the outcome says.
inline constexpr int kPassMs = 40;

// What became of one sheet of a session.
struct SheetFate {
  int records = 0;       // records reading exactly its marks and its score
  int needsLook = 0;     // "needs a look" events for it (its marks or a misreading while on top)
  int wrongRecords = 0;  // records made while it lay on top that read other marks or score
  int stillPass = -1;    // the first pass at which it lay still on top
  int recordPass = -1;   // the pass of its first record
};

// One pass as played.
struct PlayedPass {
  double seconds = 0.0;
  size_t step = 0;
  int topSheet = -1;
  std::string status;  // the pass's status text, with the score when located
  bool uncertain = false;
  std::vector<std::string> events;  // the tracker's events, with the sheet they read
};

struct SessionResult {
  std::vector<SheetFate> sheets;
  std::vector<PlayedPass> passes;
  std::vector<SheetReading> recorded;  // every record's reading, in order
  int strayRecords = 0;                // records while no sheet lay on the desk
  bool numbered = false;               // the sheets carry a number block, read on every pass
};

// Plays the session through the reading pass and a fresh run follower (the program's tracker
// with its confidence band); `questions` carries the key. When the layout has a number block, its
// number is read on every located pass and a record must carry the sheet's number to be right.
// frameSeed: the first frame's noise seed (frame n uses frameSeed + n).
SessionResult PlaySession(const sim::PagePicture& page, const sheet::SheetLayout& layout,
                          const QuestionList& questions, const sim::DeskSession& session,
                          uint64_t frameSeed, const TrackerOptions& tracker = {});

// The same session played once through the reading pass and heard by one run follower per rule:
// the rules compared on the very same frames. One result per rule, in order.
std::vector<SessionResult> PlaySessionRules(const sim::PagePicture& page,
                                            const sheet::SheetLayout& layout,
                                            const QuestionList& questions,
                                            const sim::DeskSession& session, uint64_t frameSeed,
                                            const std::vector<TrackerOptions>& rules);

// The session's tally over many sessions.
struct SequenceTally {
  int sessions = 0;
  int sheets = 0;
  int passes = 0;
  int recordedOnce = 0;  // exactly one record, right, and no wrong one
  int missed = 0;        // neither recorded nor sent to be looked at
  int doubled = 0;       // recorded right more than once
  int wrong = 0;         // sheets with a wrong record (plus records with no sheet on the desk)
  int needsLook = 0;     // sent to "needs a look"
  std::vector<double> stillToRecord;  // passes from lying still to the record
  std::vector<double> stillToRecordSeconds;
};

void Count(SequenceTally& tally, const SessionResult& result);

// The pass log of the stretch of a session in which `sheet` lay on top, for the report.
std::string DescribeSheet(const sim::DeskSession& session, const SessionResult& result, int sheet);

}  // namespace quorvel::accuracy
