// What the process heap holds and how often it is called: the module and the
// tests share the C runtime's heap.  Natively the sanitizer's allocation hooks
// count every allocation and release (malloc, calloc, realloc, operator new and
// their releases all pass through its allocator); on Windows the C runtime's
// heap is walked.
#pragma once

#include <cstdint>

namespace tessellum::test {

// Blocks allocated and not yet released.
int64_t LiveHeapBlocks();

#if !defined(_WIN32)
// Allocations plus releases since the program started, on every thread.
int64_t HeapCalls();
#endif

}  // namespace tessellum::test
