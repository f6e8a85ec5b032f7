#include "bench/alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVEL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define QUORVEL_COUNT_ALLOCATIONS 0
#endif
#endif
#if !defined(QUORVEL_COUNT_ALLOCATIONS) && defined(__GLIBC__)
#define QUORVEL_COUNT_ALLOCATIONS 1
#endif
#ifndef QUORVEL_COUNT_ALLOCATIONS
#define QUORVEL_COUNT_ALLOCATIONS 0
#endif

namespace {
std::atomic<uint64_t> g_allocations{0};
}

#if QUORVEL_COUNT_ALLOCATIONS
// The process's malloc family, replaced by counting wrappers around glibc's own entry points.
// OpenCV allocates through posix_memalign, the standard library through malloc.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void free(void* p) {
  __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif

namespace quorvel::bench {

bool CountingAllocations() {
  return QUORVEL_COUNT_ALLOCATIONS != 0;
}

uint64_t AllocationCount() {
  return g_allocations.load(std::memory_order_relaxed);
}

}  // namespace quorvel::bench
