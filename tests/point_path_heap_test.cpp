// The per-point path never calls the heap: millions of points of all three
// figures, with every heap call counted (see heap_watch.h for how, in each
// build).
#include <gtest/gtest.h>

#include "heap_watch.h"
#include "module_under_test.h"

namespace tessellum::test {
namespace {

TEST(PointPathHeap, MillionsOfPointsCallTheHeapNever) {
  const host::PluginModule& module = Module();

  // The counter sees the module's own heap calls: two blocks made and one
  // given back are three.
  const int64_t beforeBlock = HeapCalls();
  ApolloParams* block = nullptr;
  int32_t size = 0;
  module.Constructor(ApolloCircles, &block, &size);
  ApolloParams* copy = block;
  module.Constructor(ApolloCircles, &copy, &size);
  module.Destructor(ApolloCircles, copy);
  EXPECT_EQ(HeapCalls() - beforeBlock, 3);

  constexpr int kPointsPerFormula = 1'000'000;
  PointRequest request{};
  request.maxIterations = 100;
  request.paramBlock = block;
  int64_t checksum = 0;
  const int64_t before = HeapCalls();
  for (int32_t formula : {FourCircles, SierpinskiTriangle, ApolloCircles}) {
    for (int n = 0; n < kPointsPerFormula; ++n) {
      request.pointX = -2.0 + (n % 1000) * 0.004;
      request.pointY = -2.0 + (n / 1000) * 0.004;
      checksum += module.CalcPointFloat(formula, &request);
    }
  }
  EXPECT_EQ(HeapCalls() - before, 0) << "over " << 3 * kPointsPerFormula << " points (checksum " << checksum << ")";
  module.Destructor(ApolloCircles, block);
}

}  // namespace
}  // namespace tessellum::test
