// Counts do not depend on the thread that asks nor on what ran before: host
// threads share request records and one parameter block, as the host may.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "module_under_test.h"

namespace tessellum::test {
namespace {

TEST(Threads, SharedRequestsAndBlockGiveTheSingleThreadedCounts) {
  const host::PluginModule& module = Module();
  ApolloParams* block = nullptr;
  int32_t size = 0;
  module.Constructor(ApolloCircles, &block, &size);
  ASSERT_NE(block, nullptr);

  // A grid over all three figures, each point with its own shared record.
  struct Job {
    int32_t formula;
    PointRequest request;
    int32_t expected;
  };
  std::vector<Job> jobs;
  for (int32_t formula : {FourCircles, SierpinskiTriangle, ApolloCircles}) {
    for (int i = 0; i < 24; ++i) {
      for (int j = 0; j < 24; ++j) {
        Job job{formula, {}, 0};
        job.request.maxIterations = 200;
        job.request.pointX = -1.2 + i * 0.1037;
        job.request.pointY = -1.2 + j * 0.1041;
        job.request.paramBlock = block;
        job.expected = module.CalcPointFloat(formula, &job.request);
        jobs.push_back(job);
      }
    }
  }

  constexpr int kThreads = 8;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks the jobs from its own starting place, so that
      // different formulas and points run side by side.
      for (int round = 0; round < 4; ++round) {
        for (size_t n = 0; n < jobs.size(); ++n) {
          const Job& job = jobs[(n + size_t(t) * 97) % jobs.size()];
          if (module.CalcPointFloat(job.formula, &job.request) != job.expected) ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);

  module.Destructor(ApolloCircles, block);
}

}  // namespace
}  // namespace tessellum::test
