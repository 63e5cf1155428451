// Point requests laid out so that a read of a byte the module must not read
// fails loudly instead of, at best, changing a count: the record sits on a
// page between two pages that nothing may touch, once with its first 24 host
// bytes on the page before and once with its end against the page after.
// The host bytes inside the record (after maxIterations and before
// paramBlock) share a page with fields the module reads; the native build's
// address sanitizer, which instruments the module too, is told that they may
// not be touched either.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "guarded_page.h"
#include "host_records.h"

namespace tessellum::test {

class GuardedRequests {
 public:
  GuardedRequests() = default;
  ~GuardedRequests() { Unpoison(); }

  // Calls count(request) for the request (x, y, maxIterations, block) in
  // each layout and expects the same count from both; returns it.
  template <typename Count>
  int32_t Same(double x, double y, int32_t maxIterations, ApolloParams* block, Count count) {
    if (!page_.usable()) return INT32_MIN;
    const int32_t first = count(*Place(FirstHostBytesBefore(), x, y, maxIterations, block));
    const int32_t second = count(*Place(EndAgainstPageAfter(), x, y, maxIterations, block));
    Unpoison();
    EXPECT_EQ(first, second) << "the two layouts of one request";
    return first;
  }

 private:
  static constexpr size_t kReadFrom = offsetof(PointRequest, maxIterations);

  // maxIterations at the start of the accessible page: the 24 bytes before
  // it lie on the page before.  The doubles are 8-byte aligned.
  uint8_t* FirstHostBytesBefore() const { return page_.begin() - kReadFrom; }
  // The record's last byte is the accessible page's last: the doubles are
  // only 4-byte aligned, as a host's packed record may leave them.
  uint8_t* EndAgainstPageAfter() const { return page_.end() - sizeof(PointRequest); }

  PointRequest* Place(uint8_t* at, double x, double y, int32_t maxIterations, ApolloParams* block) {
    auto* request = reinterpret_cast<PointRequest*>(at);
    request->maxIterations = maxIterations;
    request->pointX = x;
    request->pointY = y;
    request->paramBlock = block;
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(request->hostBytes1, sizeof request->hostBytes1);
    ASAN_POISON_MEMORY_REGION(request->hostBytes2, sizeof request->hostBytes2);
#endif
    return request;
  }

  void Unpoison() {
#if defined(__SANITIZE_ADDRESS__)
    if (page_.usable()) ASAN_UNPOISON_MEMORY_REGION(page_.begin(), page_.size());
#endif
  }

  GuardedPage page_;
};

}  // namespace tessellum::test
