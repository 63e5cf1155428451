// Point requests as a host lays them out, for the tests, the benchmarks and
// the fuzzer.
#pragma once

#include <cstdint>
#include <cstring>

#include "host_records.h"

namespace tessellum::test {

// The fields the module reads; every other byte `fill`.
inline PointRequest Request(double x, double y, int32_t maxIterations, ApolloParams* block = nullptr,
                            uint8_t fill = 0) {
  PointRequest request;
  std::memset(&request, fill, sizeof request);
  request.maxIterations = maxIterations;
  request.pointX = x;
  request.pointY = y;
  request.paramBlock = block;
  return request;
}

}  // namespace tessellum::test
