// What the process heap holds and how often it is called: the module and the
// tests share the C runtime's heap.  Natively every allocation and release of
// the process is counted (malloc, calloc, realloc, operator new and their
// releases): through the sanitizer's allocation hooks where it is built in,
// else through the program's own malloc family in front of the C library's.  On
// Windows the C runtime's heap is walked, and the calls counted are those of
// the module under test: its import table is rewritten so that each of the C
// runtime's heap functions it imports is reached through a counter (operator
// new and the rest of the linked-in C++ runtime allocate through these too).
#pragma once

#include <cstdint>

namespace tessellum::test {

// Blocks allocated and not yet released.
int64_t LiveHeapBlocks();

// Allocations plus releases so far, on every thread: natively of the whole
// process, on Windows of the module under test.
int64_t HeapCalls();

}  // namespace tessellum::test
