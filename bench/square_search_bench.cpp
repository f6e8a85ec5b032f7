// The outline search in hard light, and what it costs the reading loop on a desk without a sheet:
// a camera pass (ProcessFrame on a frame at rest) over simulated frames of the hard-light range
// (dim paper, blur 0.9-1.6 px, a deep shadow across the square's line), with the search behind
// the locator (Arg 0) and with the exact locator alone (Arg 1). OpenCV on one thread.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>

#include "bench/alloc_counter.h"
#include "bench/one_thread_main.h"
#include "engine/engine.h"
#include "simulator/photo_simulator.h"
#include "tools/accuracy/hard_light_run.h"
#include "tools/accuracy/seed_ranges.h"

namespace quorvel {
namespace {

struct HardFrames {
  QuestionList questions;
  cv::Mat lost;       // a sheet the locator loses and the search finds
  cv::Mat emptyDesk;  // the same light and desk without the sheet

  HardFrames() {
    const std::optional<accuracy::SheetKind> kind = accuracy::MakeSheetKind({});
    if (!kind) return;
    questions = kind->questions;
    FrameWorkSet work;
    for (uint64_t seed = accuracy::kHardLightTuningSeed; lost.empty(); ++seed) {
      cv::RNG rng(seed);
      sim::SheetAnswers answers;
      answers.marks = accuracy::SampleAnswers(kind->layout, rng);
      sim::PhotoConditions c = accuracy::DrawHardLight(kind->layout, rng).conditions;
      const cv::Mat frame = sim::SimulatePhoto(kind->page, kind->layout, answers, c, seed);
      PrimeStillFrame(frame, work);
      QuestionList list = questions;
      const FrameOutcome out = ProcessFrame(frame, work, list);
      if (!out.located || out.straightening != Straightening::kFoundBySearch) continue;
      lost = frame;
      c.sheetPresent = false;
      emptyDesk = sim::SimulatePhoto(kind->page, kind->layout, answers, c, seed);
      std::printf("hard frame: seed %llu\n", static_cast<unsigned long long>(seed));
    }
  }
};

HardFrames& Frames() {
  static HardFrames frames;
  return frames;
}

void Pass(benchmark::State& state, const cv::Mat& frame, bool expectLocated) {
  HardFrames& f = Frames();
  FrameWorkSet work;
  work.locator.exact = state.range(0) != 0;
  PrimeStillFrame(frame, work);
  FrameOutcome out;
  bench::RunCountingAllocations(state, [&] { out = ProcessFrame(frame, work, f.questions); });
  if (out.located != (expectLocated && !work.locator.exact)) {
    state.SkipWithError(("unexpected: " + out.statusText).c_str());
  }
}

void BM_PassHardLightLostSquare(benchmark::State& state) {
  Pass(state, Frames().lost, true);
}
BENCHMARK(BM_PassHardLightLostSquare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PassHardLightEmptyDesk(benchmark::State& state) {
  Pass(state, Frames().emptyDesk, false);
}
BENCHMARK(BM_PassHardLightEmptyDesk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The search alone on the stretched gray frame of a pass: Arg 0 the lost square, 1 the empty desk.
void BM_FindSquareCandidatesHardLight(benchmark::State& state) {
  const cv::Mat& frame = state.range(0) == 0 ? Frames().lost : Frames().emptyDesk;
  FrameWorkSet work;
  PrimeStillFrame(frame, work);
  QuestionList list = Frames().questions;
  ProcessFrame(frame, work, list);
  SquareSearchWork search;
  std::vector<SquareCorners> candidates;
  std::vector<cv::Rect> boxes;
  int found = 0;
  bench::RunCountingAllocations(state, [&] {
    found = FindSquareCandidates(work.grayFrame, 9, 3, search, candidates, boxes);
  });
  state.counters["candidates"] = found;
}
BENCHMARK(BM_FindSquareCandidatesHardLight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // the sheet's page is rendered with Qt's fonts
  return quorvel::bench::RunBenchmarksOnOneThread(argc, argv);
}
