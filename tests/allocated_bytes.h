// How many bytes the C runtime's heap gave a block.  The module and the tests
// share that heap, so its bookkeeping tells what Constructor allocated.
#pragma once

#include <malloc.h>

#include <cstddef>

namespace tessellum::test {

inline size_t AllocatedBytes(const void* block) {
#if defined(_WIN32)
  return _msize(const_cast<void*>(block));
#else
  return malloc_usable_size(const_cast<void*>(block));
#endif
}

// The Windows C runtime and the address sanitizer report the size that was
// asked for; glibc's own allocator may report a rounded-up size.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAllocatedBytesAreExact = true;
#else
inline constexpr bool kAllocatedBytesAreExact = false;
#endif

}  // namespace tessellum::test
