// Counts heap allocations made anywhere in the process (ours and OpenCV's), so that benchmarks can
// report how many a pass of the engine makes. Works with glibc; sanitizer builds count nothing.
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

namespace quorvel::bench {

// Whether allocations are counted in this build.
bool CountingAllocations();

// Allocations (malloc, calloc, realloc, aligned allocations, operator new) since the start.
uint64_t AllocationCount();

// Runs body once per iteration and reports the heap allocations it made per iteration (the
// counter "allocs", when they are counted).
template <class Body>
void RunCountingAllocations(benchmark::State& state, Body&& body) {
  const uint64_t before = AllocationCount();
  for (auto _ : state) body();
  if (CountingAllocations()) {
    state.counters["allocs"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
  }
}

}  // namespace quorvel::bench
