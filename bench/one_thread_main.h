// The benchmarks' main: OpenCV kept to one thread, as a grading thread of the batch grader runs it,
// so that figures compare with the single-threaded code they stand beside.
#pragma once

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace quorvel::bench {

inline int RunBenchmarksOnOneThread(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quorvel::bench
