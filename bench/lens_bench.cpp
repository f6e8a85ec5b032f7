// The plumb-line lens estimate on one located pass: the four traced sides of a square (a point
// every 2 px, as a sub-pixel tracer gives them, with a tracer's jitter) seen through a barrel lens,
// one term and both terms, and the learner's whole step per pass. The estimate must stay far
// below a millisecond, as it runs on every located pass of the reading loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bench/one_thread_main.h"
#include "engine/lens_estimate.h"
#include "engine/lens_learner.h"
#include "engine/side_lens_fit.h"
#include "engine/testing/lens_squares.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

const cv::Size kFrame(kFrameWidth, kFrameHeight);

SquareSides Pass(double lambda, cv::Point2d centre, uint32_t seed) {
  LensModel lens = IdealLens(kFrame);
  lens.lambda = lambda;
  SquareSides sides =
      synthetic::ThroughLens(synthetic::IdealSquareSides({centre, 440, 330, 3, 0.05}, 2.0), lens);
  synthetic::AddTracingNoise(sides, 0.15, seed);
  return sides;
}

void CheckLambda(double got, double expected) {
  if (std::abs(got - expected) > 0.02) {
    std::fprintf(stderr, "lens estimate off: %f instead of %f\n", got, expected);
    std::abort();
  }
}

// Times the estimate of one pass's sides; checks the lambda found when `expected` is given.
void TimeEstimate(benchmark::State& state, const SquareSides& sides,
                  const LensEstimateOptions& options, std::optional<double> expected) {
  LensEstimate e;
  for (auto _ : state) {
    e = EstimateLens(sides, kFrame, options);
    benchmark::DoNotOptimize(e);
  }
  if (expected) CheckLambda(e.lens.lambda, *expected);
  state.counters["points"] = e.points;
  state.counters["left_out"] = e.chainsLeftOut;
}

void BM_EstimateLensOneTerm(benchmark::State& state) {
  TimeEstimate(state, Pass(-0.3, {310, 245}, 1), {}, -0.3);
}
BENCHMARK(BM_EstimateLensOneTerm)->Unit(benchmark::kMicrosecond);

// lambda2 takes part of the bowing from lambda: only the time counts here.
void BM_EstimateLensTwoTerms(benchmark::State& state) {
  LensEstimateOptions options;
  options.fitLambda2 = true;
  TimeEstimate(state, Pass(-0.3, {310, 245}, 2), options, std::nullopt);
}
BENCHMARK(BM_EstimateLensTwoTerms)->Unit(benchmark::kMicrosecond);

// The distortion centre fitted too.
void BM_EstimateLensWithCentre(benchmark::State& state) {
  LensEstimateOptions options;
  options.fitCentre = true;
  TimeEstimate(state, Pass(-0.3, {310, 245}, 3), options, -0.3);
}
BENCHMARK(BM_EstimateLensWithCentre)->Unit(benchmark::kMicrosecond);

// A creased side left out costs a second fit.
void BM_EstimateLensKinkedSide(benchmark::State& state) {
  LensModel lens = IdealLens(kFrame);
  lens.lambda = -0.3;
  SquareSides ideal = synthetic::IdealSquareSides({{310, 245}, 440, 330, 3, 0.05}, 2.0);
  synthetic::KinkSide(ideal, 1, 8.0);
  TimeEstimate(state, synthetic::ThroughLens(ideal, lens), {}, -0.3);
}
BENCHMARK(BM_EstimateLensKinkedSide)->Unit(benchmark::kMicrosecond);

// The learner's step per located pass; a strong barrel costs the second term's fit as well.
void BM_LensLearnerPass(benchmark::State& state) {
  const double lambda = state.range(0) / 100.0;
  std::vector<SquareSides> passes;
  for (int i = 0; i < 16; ++i) {
    passes.push_back(Pass(lambda, {290.0 + 15 * (i % 4), 225.0 + 10 * (i / 4)}, 10 + i));
  }
  LensLearner learner(kFrame);
  size_t i = 0;
  for (auto _ : state) {
    learner.AddPass(passes[i++ % passes.size()]);
  }
  if (state.iterations() >= static_cast<benchmark::IterationCount>(passes.size()) &&
      std::abs(learner.Lens().lambda - lambda) > 0.02) {
    std::fprintf(stderr, "learnt %f instead of %f\n", learner.Lens().lambda, lambda);
    std::abort();
  }
  state.counters["passes"] = learner.Passes();
}
BENCHMARK(BM_LensLearnerPass)->Arg(-10)->Arg(-30)->Unit(benchmark::kMicrosecond);

// The fit a pass makes when it knows no lens, on a wide-angle webcam's square (82 degrees across,
// k1 -0.33, the principal point 9 px off the middle): one term, both terms, then the centre.
void BM_FitLensToSidesWideAngle(benchmark::State& state) {
  const synthetic::SquarePose pose{{319.5, 239.5}, 440, 330, 3, 0.05};
  const cv::Vec<double, 5> coefficients(-0.332, 0.068, 0.0, 0.0, 0.0);
  constexpr double kFocal = 370.0;
  const cv::Point2d offset(9.0, 9.4);
  SquareSides sides = synthetic::ThroughOpenCvLens(synthetic::IdealSquareSides(pose, 6.0), kFrame,
                                                   kFocal, coefficients, offset);
  synthetic::AddTracingNoise(sides, 0.15, 7);
  SquareSides cornerPoints;
  const auto ideal = synthetic::SquareCorners(pose);
  for (int c = 0; c < 4; ++c) cornerPoints[c].push_back(cv::Point2f(ideal[c]));
  cornerPoints = synthetic::ThroughOpenCvLens(cornerPoints, kFrame, kFocal, coefficients, offset);
  SquareCorners corners;
  for (int c = 0; c < 4; ++c) corners[c] = cornerPoints[c][0];
  LensModel lens;
  bool fitted = false;
  for (auto _ : state) {
    fitted = FitLensToSides(corners, sides, kFrame, lens);
    benchmark::DoNotOptimize(lens);
  }
  const double left = LargestBowing(sides, lens);
  if (!fitted || left > 1.0) {  // 6 px uncorrected; the tracing noise alone leaves 0.5
    std::fprintf(stderr, "wide-angle fit leaves %f px\n", left);
    std::abort();
  }
  state.counters["bowing_px"] = left;
}
BENCHMARK(BM_FitLensToSidesWideAngle)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  return quorvel::bench::RunBenchmarksOnOneThread(argc, argv);
}
