#include "tools/accuracy/sequence_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "simulator/page/page_picture.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/seed_ranges.h"
#include "tools/accuracy/sequence_run.h"

namespace quorvel::accuracy {

namespace {

// The sheet with a number block of idDigits digits (0: none), holding as many of the questions
// as fit beside the block.
std::optional<SheetKind> MakeKind(sheet::SheetOptions options, int idDigits) {
  options.idDigits = idDigits;
  if (idDigits > 0) {
    options.questions =
        std::min(options.questions, sheet::MaxQuestions(options.options, idDigits, options.design));
  }
  return MakeSheetKind(options);
}

// Where the tracker's rule was tried for safety: the camera a little out of focus and steep, past
// the condition range, so that passes misread often enough to show whether the rule lets a
// misreading through (further out, every pass is in doubt and no rule is put to the test).
ConditionRange HardRange() {
  ConditionRange range;
  range.blurSigma = {0.9, 1.4};
  range.tiltDeg = {28.0, 40.0};
  return range;
}

void PrintRow(const char* name, const SequenceTally& t) {
  if (t.sheets == 0) return;
  const Spread passes = SpreadOf(t.stillToRecord);
  const Spread seconds = SpreadOf(t.stillToRecordSeconds);
  std::vector<double> sorted = t.stillToRecord;
  std::sort(sorted.begin(), sorted.end());
  const double p90 = sorted.empty() ? 0.0 : sorted[sorted.size() * 9 / 10];
  std::printf(
      "| %s | %d | %d | %d | %d (%.1f %%) | %d (%.1f %%) | %d | %d | %d (%.1f %%) | "
      "%.0f / %.0f / %.0f / %.0f | %.1f / %.1f |\n",
      name, t.sessions, t.sheets, t.passes, t.recordedOnce, Share(t.recordedOnce, t.sheets),
      t.missed, Share(t.missed, t.sheets), t.doubled, t.wrong, t.needsLook,
      Share(t.needsLook, t.sheets), passes.min, passes.median, p90, passes.max, seconds.median,
      seconds.max);
}

}  // namespace

int PlaySequences(const SequencePlan& plan) {
  const std::optional<SheetKind> plain = MakeKind(plan.sheet, 0);
  const std::optional<SheetKind> numbered =
      plan.idDigits > 0 ? MakeKind(plan.sheet, plan.idDigits) : plain;
  if (!plain || !numbered) return 2;

  const bool hard = plan.tuning && plan.hard;
  ConditionRange range = hard ? HardRange() : ConditionRange{};
  range.tiltDeg.hi = std::min(range.tiltDeg.hi, plan.tiltMax);
  range.tiltDeg.lo = std::min(range.tiltDeg.lo, range.tiltDeg.hi);
  const uint64_t firstSeed = !plan.tuning ? kSequenceSeed
                             : hard       ? kSequenceTuningSeed + kHardTuningSessions
                                          : kSequenceTuningSeed;
  const SessionShape shape;
  const std::vector<TrackerOptions> rules =
      plan.rules.empty() ? std::vector<TrackerOptions>{TrackerOptions{}} : plan.rules;
  // Per rule: the numbered sheets, the others, all.
  std::vector<SequenceTally> plainTally(rules.size()), numberedTally(rules.size()),
      all(rules.size());
  std::string failures;
  for (int done = 0, session = plan.firstSession; done < plan.sheets; ++session) {
    const int n = std::min(plan.sessionSheets, plan.sheets - done);
    const uint64_t seed = firstSeed + static_cast<uint64_t>(session);
    // Every other session (the odd ones) lays down sheets with a number block.
    const SheetKind& kind = plan.idDigits > 0 && session % 2 == 1 ? *numbered : *plain;
    cv::RNG rng(seed);
    const sim::DeskSession desk = RandomSession(kind.layout, range, shape, n, rng);
    // Noise seeds of the frames: a stream of their own, far from every frame seed above.
    const std::vector<SessionResult> results =
        PlaySessionRules(kind.page, kind.layout, kind.questions, desk, seed << 20, rules);
    for (size_t r = 0; r < rules.size(); ++r) {
      Count(results[r].numbered ? numberedTally[r] : plainTally[r], results[r]);
      Count(all[r], results[r]);
    }
    const SessionResult& result = results.front();
    for (size_t i = 0; i < result.sheets.size(); ++i) {
      const SheetFate& f = result.sheets[i];
      const bool fine = f.records == 1 && f.wrongRecords == 0 && f.needsLook == 0;
      if (fine && !plan.verbose) continue;
      char head[240];
      std::snprintf(head, sizeof head,
                    "session %llu (square %.0f px, tilt %.0f, blur %.2f, noise %.1f%s), sheet "
                    "%zu: %d records, %d wrong, %d needs a look\n",
                    static_cast<unsigned long long>(seed), desk.camera.squareWidthPx,
                    desk.camera.tiltDeg, desk.camera.blurSigma, desk.camera.noiseSigma,
                    result.numbered ? ", numbered" : "", i + 1, f.records, f.wrongRecords,
                    f.needsLook);
      failures += head + DescribeSheet(desk, result, static_cast<int>(i));
    }
    if (result.strayRecords > 0) {
      failures += "session " + std::to_string(seed) + ": " + std::to_string(result.strayRecords) +
                  " records with no sheet on the desk\n";
    }
    done += n;
    std::fprintf(stderr, "session %llu: %d of %d sheets\n", static_cast<unsigned long long>(seed),
                 done, plan.sheets);
  }
  std::printf("%s", failures.c_str());
  std::map<int, int> histogram;
  for (double p : all.front().stillToRecord) ++histogram[static_cast<int>(p)];
  std::printf("passes from lying still to record (passes: sheets):");
  for (const auto& [p, n] : histogram) std::printf(" %d: %d", p, n);
  std::printf("\n");
  // In tenths of a second, so that runs split with --first-session can be put together.
  std::map<int, int> tenths;
  for (double t : all.front().stillToRecordSeconds) ++tenths[static_cast<int>(t * 10.0 + 0.5)];
  std::printf("seconds from lying still to record (seconds: sheets):");
  for (const auto& [t, n] : tenths) std::printf(" %.1f: %d", t / 10.0, n);
  std::printf("\n");
  std::printf(
      "\nreading sessions%s, seeds %llu.. (%d sheets a session; every other session's sheets "
      "with a %d-digit number block and %zu questions, the others %zu questions), tilt %.0f to "
      "%.0f degrees, blur %.1f to %.1f px, at the loop's pace (%d ms a pass plus its pause)\n\n",
      !plan.tuning ? ""
      : hard       ? " for tuning, hard"
                   : " for tuning",
      static_cast<unsigned long long>(firstSeed + static_cast<uint64_t>(plan.firstSession)),
      plan.sessionSheets, plan.idDigits, numbered->questions.size(), plain->questions.size(),
      range.tiltDeg.lo, range.tiltDeg.hi, range.blurSigma.lo, range.blurSigma.hi, kPassMs);
  std::printf(
      "| sheets | sessions | sheets | passes | recorded exactly once | missed | double records | "
      "wrong records | needs a look | passes from lying still to record (min / median / 90 %% / "
      "max) | seconds (median / max) |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (size_t r = 0; r < rules.size(); ++r) {
    std::string rule;
    if (rules.size() > 1) {
      rule = "confirm " + std::to_string(rules[r].confirmPasses) + ", doubtful " +
             std::to_string(rules[r].doubtfulPasses) + ": ";
    }
    PrintRow((rule + std::to_string(plan.idDigits) + "-digit number block").c_str(),
             numberedTally[r]);
    PrintRow((rule + "no number block").c_str(), plainTally[r]);
    PrintRow((rule + "all").c_str(), all[r]);
  }
  return 0;
}

}  // namespace quorvel::accuracy
