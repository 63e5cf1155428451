#include "heap_watch.h"

#if defined(_WIN32)

#include <malloc.h>

namespace tessellum::test {

int64_t LiveHeapBlocks() {
  _HEAPINFO entry{};
  int64_t used = 0;
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) ++used;
  }
  return used;
}

}  // namespace tessellum::test

#else

#include <atomic>
#include <cstddef>
#include <cstdlib>

// The sanitizer runtime's hook interface (GCC ships the runtime, not its
// header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                                         void (*released)(const volatile void*));

namespace tessellum::test {

namespace {

std::atomic<int64_t> allocations{0};
std::atomic<int64_t> releases{0};

void OnAllocation(const volatile void*, size_t) { allocations.fetch_add(1, std::memory_order_relaxed); }
void OnRelease(const volatile void*) { releases.fetch_add(1, std::memory_order_relaxed); }

// Installed before main, so that every allocation of the program is seen.
const bool hooksInstalled = [] {
  if (__sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease) == 0) std::abort();
  return true;
}();

}  // namespace

int64_t LiveHeapBlocks() { return allocations.load() - releases.load(); }

int64_t HeapCalls() { return allocations.load() + releases.load(); }

}  // namespace tessellum::test

#endif
