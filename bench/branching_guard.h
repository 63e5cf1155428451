// The guard that CalcPointFloat's one road replaced, kept for the
// measurements that compare the two (point_cost, export_pieces): it computes
// as it is where MXCSR's control bits are the default's, and switches to the
// default and back elsewhere.
#pragma once

#include <cstdint>

#include "floating_point_environment.h"

namespace tessellum::bench {

template <typename Compute>
int32_t BranchingGuard(Compute compute) {
  uint32_t callerMxcsr;
  fpenv::StoreMxcsr(callerMxcsr);
  if ((callerMxcsr & fpenv::kMxcsrControlBits) == fpenv::kMxcsrDefault) return compute();
  fpenv::LoadMxcsr(fpenv::kMxcsrDefaultInMemory);
  int32_t count = compute();
  __asm__ __volatile__("" : "+r"(count) : : "memory");
  fpenv::LoadMxcsr(callerMxcsr);
  return count;
}

}  // namespace tessellum::bench
