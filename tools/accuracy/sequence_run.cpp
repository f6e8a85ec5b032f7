#include "tools/accuracy/sequence_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "engine/number_reading.h"
#include "engine/reading_confidence.h"
#include "recording/run_follower.h"
#include "template/frame_size.h"

namespace quorvel::accuracy {

namespace {

constexpr int kMostPlaceDraws = 50;

bool Chance(double share, cv::RNG& rng) {
  return rng.uniform(0.0, 1.0) < share;
}

// A turn and place for one more sheet under the session's camera that fits into the frame.
void PlaceSheet(const sheet::SheetLayout& layout, const ConditionRange& range,
                const sim::PhotoConditions& camera, sim::SessionSheet& sheet, cv::RNG& rng) {
  sim::PhotoConditions c = camera;
  for (int draw = 0; draw < kMostPlaceDraws; ++draw) {
    c.rotationDeg = Draw(range.rotationDeg, rng);
    c.offsetPx = {rng.uniform(-200.0, 200.0), rng.uniform(-150.0, 150.0)};
    if (sim::FitInFrame(layout, c, kFrameMargin)) break;
  }
  sheet.rotationDeg = c.rotationDeg;
  sheet.offsetPx = c.offsetPx;
}

// Where a hand brings a sheet from or takes it to: off the teacher's side of the desk.
sim::Pose OffDesk(cv::RNG& rng) {
  return {{rng.uniform(-100.0, 100.0), rng.uniform(280.0, 400.0)}, rng.uniform(-10.0, 10.0)};
}

std::string Letters(int mask) {
  std::string s;
  for (int k = 0; k < 4; ++k) {
    if (mask & (1 << k)) s += static_cast<char>('A' + k);
  }
  return s.empty() ? "-" : s;
}

const char* StepName(sim::StepKind kind) {
  switch (kind) {
    case sim::StepKind::kEmpty:
      return "empty desk";
    case sim::StepKind::kLayDown:
      return "laid down";
    case sim::StepKind::kAdjust:
      return "pushed straight";
    case sim::StepKind::kStill:
      return "lying still";
    case sim::StepKind::kHandPasses:
      return "hand passes";
    case sim::StepKind::kShadowPasses:
      return "shadow passes";
    case sim::StepKind::kTakeAway:
      return "taken away";
  }
  return "";
}

// The questions whose marks differ between a reading and the sheet's answers, as "12: B read BD",
// and the number when it differs, as "number 12345678 read 12845678".
std::string Differences(const SheetReading& reading, const sim::SheetAnswers& sheet) {
  const std::vector<int>& answers = sheet.marks;
  std::string out;
  if (reading.number != sheet.number) {
    out += " number " + (sheet.number.empty() ? std::string("-") : sheet.number) + " read " +
           (reading.number.empty() ? std::string("-") : reading.number) + ";";
  }
  for (size_t i = 0; i < reading.questions.size(); ++i) {
    const int marked = i < answers.size() ? answers[i] : 0;
    if (reading.questions[i].markedMask == marked) continue;
    out += " " + std::to_string(i + 1) + ": " + Letters(marked) + " read " +
           Letters(reading.questions[i].markedMask) + ";";
  }
  return out;
}

// The sheet of the session whose answers, score and number the reading shows, or -1.
int SheetRead(const SheetReading& reading, const sim::DeskSession& session,
              const std::vector<float>& scores) {
  for (size_t s = 0; s < session.sheets.size(); ++s) {
    const std::vector<int>& answers = session.sheets[s].answers.marks;
    bool same = std::fabs(reading.score - scores[s]) < 1e-4f &&
                reading.number == session.sheets[s].answers.number;
    for (size_t i = 0; same && i < reading.questions.size(); ++i) {
      same = reading.questions[i].markedMask == (i < answers.size() ? answers[i] : 0);
    }
    if (same) return static_cast<int>(s);
  }
  return -1;
}

}  // namespace

sim::DeskSession RandomSession(const sheet::SheetLayout& layout, const ConditionRange& range,
                               const SessionShape& shape, int sheets, cv::RNG& rng) {
  sim::DeskSession session;
  session.camera = SampleConditions(range, layout, rng).conditions;
  session.camera.deskSeed = rng.uniform(1, 1 << 30);
  if (session.camera.shadowDepth > 0.0) session.camera.shadowSeed = rng.uniform(1, 1 << 30);

  using sim::StepKind;
  std::vector<sim::SheetMotion> pile;  // the sheets lying at rest, bottom first
  auto step = [&](StepKind kind, const Range& seconds) -> sim::SessionStep& {
    sim::SessionStep s;
    s.kind = kind;
    s.seconds = Draw(seconds, rng);
    s.sheets = pile;
    session.steps.push_back(s);
    return session.steps.back();
  };
  step(StepKind::kEmpty, shape.emptySeconds);
  for (int n = 0; n < sheets; ++n) {
    sim::SessionSheet sheet;
    sheet.answers.marks = SampleAnswers(layout, rng);
    // Numbers drawn only on sheets with a number block keep the other sessions as they were.
    for (size_t d = 0; d < layout.digitColumns.size(); ++d) {
      sheet.answers.number += static_cast<char>('0' + rng.uniform(0, 10));
    }
    sheet.marks.tool = Chance(range.penShare, rng) ? sim::MarkTool::kPen : sim::MarkTool::kPencil;
    sheet.marks.darkness =
        sheet.marks.tool == sim::MarkTool::kPen ? 0.92 : Draw(range.darkness, rng);
    sheet.marks.overflowMm = Draw(range.overflowMm, rng);
    sheet.seed = static_cast<uint64_t>(rng.uniform(1, 1 << 30));
    PlaceSheet(layout, range, session.camera, sheet, rng);
    session.sheets.push_back(sheet);

    // Laid down (on the pile when there is one), perhaps pushed straight, left lying.
    const bool adjust = Chance(shape.adjustShare, rng);
    const sim::Pose askew{{rng.uniform(-12.0, 12.0), rng.uniform(-12.0, 12.0)},
                          rng.uniform(-3.0, 3.0)};
    sim::SessionStep& lay = step(StepKind::kLayDown, shape.layDownSeconds);
    lay.sheets.push_back({n, OffDesk(rng), adjust ? askew : sim::Pose{}});
    lay.handReach = rng.uniform(0.55, 0.8);
    if (adjust) {
      sim::SessionStep& push = step(StepKind::kAdjust, shape.adjustSeconds);
      push.sheets.push_back({n, askew, {}});
      push.handReach = rng.uniform(0.35, 0.55);
    }
    pile.push_back({n, {}, {}});
    step(StepKind::kStill, shape.stillSeconds);

    // A hand or a shadow passing over it, then still again.
    const double passing = rng.uniform(0.0, 1.0);
    if (passing < shape.handShare) {
      step(StepKind::kHandPasses, shape.handSeconds).handReach = rng.uniform(0.3, 0.55);
      step(StepKind::kStill, shape.afterPassingSeconds);
    } else if (passing < shape.handShare + shape.shadowShare) {
      sim::SessionStep& shadow = step(StepKind::kShadowPasses, shape.shadowSeconds);
      shadow.shadowDepth = Draw(shape.shadowDepth, rng);
      shadow.shadowSeed = static_cast<uint64_t>(rng.uniform(1, 1 << 30));
      step(StepKind::kStill, shape.afterPassingSeconds);
    }

    // The next sheet goes on top, or the pile is taken away first.
    if (n + 1 < sheets && Chance(shape.onTopShare, rng)) continue;
    sim::SessionStep& away = step(StepKind::kTakeAway, shape.takeAwaySeconds);
    const sim::Pose gone = OffDesk(rng);
    for (sim::SheetMotion& m : away.sheets) m.to = gone;
    away.handReach = rng.uniform(0.6, 0.8);
    pile.clear();
    step(StepKind::kEmpty, shape.emptySeconds);
  }
  return session;
}

std::vector<SessionResult> PlaySessionRules(const sim::PagePicture& page,
                                            const sheet::SheetLayout& layout,
                                            const QuestionList& questions,
                                            const sim::DeskSession& session, uint64_t frameSeed,
                                            const std::vector<TrackerOptions>& rules) {
  std::vector<SessionResult> results(rules.size());
  std::vector<recording::RunFollower> followers;
  for (const TrackerOptions& rule : rules) followers.emplace_back(kDefaultConfidenceBand, rule);
  std::vector<float> scores;
  for (const sim::SessionSheet& s : session.sheets) {
    scores.push_back(AnswersScore(questions, s.answers.marks));
  }
  sim::SessionCamera camera(page, layout, session);
  // The number block is read on every located pass, as the program's reading session does.
  const NumberColumns columns = sheet::TemplateNumberColumns(layout);
  const int64_t numberThreshold = NumberFillThreshold(questions, columns);
  NumberReading number;
  for (SessionResult& result : results) {
    result.sheets.resize(session.sheets.size());
    result.numbered = !columns.empty();
  }
  FrameWorkSet work;
  work.Create(kFrameWidth, kFrameHeight);
  // The loop's first frame only sizes the run; the first pass compares with it.
  PrimeStillFrame(camera.FrameAt(0.0, frameSeed), work);
  QuestionList list = questions;
  QuestionList graded;
  const double end = session.Seconds();
  double now = 0.0;
  for (int pass = 0; now < end; ++pass) {
    PlayedPass common;
    common.seconds = now;
    common.step = session.StepAt(now);
    const sim::SessionStep& step = session.steps[std::min(common.step, session.steps.size() - 1)];
    common.topSheet = step.TopSheet();
    const cv::Mat frame = camera.FrameAt(now, frameSeed + 1 + static_cast<uint64_t>(pass));
    const FrameOutcome outcome = ProcessFrame(frame, work, list, &graded);
    common.status = outcome.statusText + (outcome.located ? " " + outcome.scoreText : "");

    const NumberReading* numberRead = nullptr;
    if (outcome.located) {
      common.uncertain = ReadConfidence(graded, outcome).Uncertain();
      if (!columns.empty()) {
        ReadStudentNumber(work.sheetMarkImage, columns, numberThreshold, kDefaultConfidenceBand,
                          number);
        numberRead = &number;
        common.uncertain = common.uncertain || number.Uncertain();
        common.status += " #" + number.number;
      }
    }
    for (size_t r = 0; r < rules.size(); ++r) {
      SessionResult& result = results[r];
      PlayedPass played = common;
      if (step.kind == sim::StepKind::kStill && played.topSheet >= 0) {
        SheetFate& fate = result.sheets[static_cast<size_t>(played.topSheet)];
        if (fate.stillPass < 0) fate.stillPass = pass;
      }
      // The tracker hears of the pass as the program's reading session tells it.
      for (const TrackerEvent& e : followers[r].OnPass(outcome, outcome.located ? &graded : nullptr,
                                                       &work.sheetGrayImage, numberRead)) {
        if (e.kind == TrackerEventKind::kSheetGone) {
          played.events.push_back("gone");
          continue;
        }
        const bool record = e.kind == TrackerEventKind::kSheetConfirmed;
        if (record) result.recorded.push_back(e.reading);
        const int read = SheetRead(e.reading, session, scores);
        std::string line = record ? "RECORD " : "NEEDS A LOOK ";
        line += e.reading.scoreText;
        if (result.numbered) line += " #" + e.reading.number;
        if (read >= 0) {
          line += " = sheet " + std::to_string(read + 1);
        } else if (played.topSheet >= 0) {
          line +=
              " MISREAD sheet " + std::to_string(played.topSheet + 1) + ":" +
              Differences(e.reading, session.sheets[static_cast<size_t>(played.topSheet)].answers);
        } else {
          line += " with no sheet on the desk";
        }
        played.events.push_back(line);
        const int concerned = read >= 0 ? read : played.topSheet;
        if (concerned < 0) {
          if (record) ++result.strayRecords;
          continue;
        }
        SheetFate& fate = result.sheets[static_cast<size_t>(concerned)];
        if (!record) {
          ++fate.needsLook;
        } else if (read >= 0) {
          if (fate.records++ == 0) fate.recordPass = pass;
        } else {
          ++fate.wrongRecords;
        }
      }
      result.passes.push_back(std::move(played));
    }
    now += (kPassMs + outcome.pauseMs) / 1000.0;
  }
  return results;
}

SessionResult PlaySession(const sim::PagePicture& page, const sheet::SheetLayout& layout,
                          const QuestionList& questions, const sim::DeskSession& session,
                          uint64_t frameSeed, const TrackerOptions& options) {
  return PlaySessionRules(page, layout, questions, session, frameSeed, {options}).front();
}

void Count(SequenceTally& tally, const SessionResult& result) {
  ++tally.sessions;
  tally.passes += static_cast<int>(result.passes.size());
  tally.wrong += result.strayRecords;
  for (const SheetFate& f : result.sheets) {
    ++tally.sheets;
    if (f.wrongRecords > 0) ++tally.wrong;
    if (f.records > 1) ++tally.doubled;
    if (f.needsLook > 0) ++tally.needsLook;
    if (f.records == 0 && f.needsLook == 0) ++tally.missed;
    if (f.records == 1 && f.wrongRecords == 0) ++tally.recordedOnce;
    if (f.records > 0 && f.stillPass >= 0) {
      const int passes = f.recordPass - f.stillPass;
      tally.stillToRecord.push_back(passes);
      tally.stillToRecordSeconds.push_back(
          result.passes[static_cast<size_t>(f.recordPass)].seconds -
          result.passes[static_cast<size_t>(f.stillPass)].seconds);
    }
  }
}

std::string DescribeSheet(const sim::DeskSession& session, const SessionResult& result, int sheet) {
  constexpr int kPassesAround = 4;
  int first = -1, last = -1;
  for (size_t i = 0; i < result.passes.size(); ++i) {
    if (result.passes[i].topSheet != sheet) continue;
    if (first < 0) first = static_cast<int>(i);
    last = static_cast<int>(i);
  }
  if (first < 0) return {};
  const size_t from = static_cast<size_t>(std::max(first - kPassesAround, 0));
  const size_t to = std::min(static_cast<size_t>(last + kPassesAround), result.passes.size() - 1);
  std::string out;
  char line[160];
  for (size_t i = from; i <= to; ++i) {
    const PlayedPass& p = result.passes[i];
    const sim::SessionStep& step = session.steps[std::min(p.step, session.steps.size() - 1)];
    std::snprintf(line, sizeof line, "    %6.2f s  %-15s sheet %2d on top  %-22s%s", p.seconds,
                  StepName(step.kind), p.topSheet + 1, p.status.c_str(),
                  p.uncertain ? " (uncertain)" : "");
    out += line;
    for (const std::string& e : p.events) out += "  [" + e + "]";
    out += "\n";
  }
  return out;
}

}  // namespace quorvel::accuracy
