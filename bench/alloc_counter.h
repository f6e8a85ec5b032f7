// Counts heap allocations made anywhere in the process (ours and OpenCV's), so that benchmarks can
// report how many a pass of the engine makes. Works with glibc; sanitizer builds count nothing.
#pragma once

#include <cstdint>

namespace quorvel::bench {

// Whether allocations are counted in this build.
bool CountingAllocations();

// Allocations (malloc, calloc, realloc, aligned allocations, operator new) since the start.
uint64_t AllocationCount();

}  // namespace quorvel::bench
