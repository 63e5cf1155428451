// What handling the caller's floating-point state costs per point: the same
// formula routines timed bare and through the guard CalcPointFloat uses, on
// the same points, with the calling thread in the default state (threads that
// Windows or Wine creates start in it), with flush-to-zero, as some audio and
// graphics hosts run, and with invalid, division by zero and overflow
// unmasked, as current Delphi runtimes run: there every call loads MXCSR with
// other exception masks, and back.  The default and flush-to-zero figures come
// twice: with the module's guard, which switches every time, and with one
// that computes as it is where the control bits are the default's.
// tessellum-bench-dll --host-states times the DLL itself in the states of the
// hosts' runtimes.
//   point_cost [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "branching_guard.h"
#include "floating_point_environment.h"
#include "floating_point_states.h"
#include "formula_table.h"

using namespace tessellum;

namespace {

struct Point {
  double x, y;
};

constexpr int32_t kLimit = 100;

struct ThreadState {
  uint16_t x87Control;
  uint16_t x87Flags;
  uint32_t mxcsr;
};

void LoadState(const ThreadState& state) {
  struct {
    uint16_t control, unused0, status, unused1;
    uint32_t rest[5];
  } environment;
  __asm__ __volatile__("fnclex\n\tfnstenv %0" : "=m"(environment) : : "memory");
  environment.control = state.x87Control;
  environment.status = static_cast<uint16_t>((environment.status & ~0xFF) | state.x87Flags);
  __asm__ __volatile__("fldenv %0\n\tldmxcsr %1" : : "m"(environment), "m"(state.mxcsr) : "memory");
}

constexpr ThreadState kDefault{test::kDefaultState.x87Control, 0, test::kDefaultState.mxcsr};
constexpr ThreadState kFlushToZero{test::kFlushToZero.x87Control, 0, test::kFlushToZero.mxcsr};
// MXCSR as current Delphi runtimes leave it, with the x87 unit in the default.
constexpr ThreadState kDelphiMxcsr{test::kDefaultState.x87Control, 0, test::kCurrentDelphiRuntime.mxcsr};

enum class Guard { kNone, kSwitching, kBranching };

using bench::BranchingGuard;

// Nanoseconds per point, the best of `rounds` passes over all points, of
// count(x, y, limit), the same routine bare and guarded.
template <Guard kGuard, typename Count>
double NanosecondsPerPoint(Count count, const std::vector<Point>& points, int rounds, int64_t& checksum) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (const Point& p : points) {
      if constexpr (kGuard == Guard::kSwitching) {
        checksum += InDefaultFloatingPointEnvironment([&] { return count(p.x, p.y, kLimit); });
      } else if constexpr (kGuard == Guard::kBranching) {
        checksum += BranchingGuard([&] { return count(p.x, p.y, kLimit); });
      } else {
        checksum += count(p.x, p.y, kLimit);
      }
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count() / double(points.size()));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  // The picture a host draws first: a 256 x 256 grid over the figures.
  std::vector<Point> points;
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; ++j) points.push_back({-2.0 + i * (4.0 / 256), -2.0 + j * (4.0 / 256)});
  }
  struct Row {
    const char* name;
    int32_t formula;
  };
  int64_t checksum = 0;
  std::printf("ns per point, best of %d passes over %zu points, limit %d\n", rounds, points.size(), kLimit);
  std::printf("(default and FTZ: the module's guard, which switches every time / one that branches on MXCSR)\n");
  std::printf("%-22s %8s %15s %15s %8s   %s\n", "formula", "bare", "default", "FTZ", "1900",
              "cost: default, FTZ, 1900");
  for (const Row& row : {Row{"Four Circles", FourCircles}, Row{"Sierpinski's Triangle", SierpinskiTriangle},
                         Row{"Apollo Circles", ApolloCircles}}) {
    reference::WithRoutine(reference::kProduct, row.formula, reference::kDefaultRadii, [&](auto count) {
      LoadState(kDefault);
      const double bare = NanosecondsPerPoint<Guard::kNone>(count, points, rounds, checksum);
      const double guarded = NanosecondsPerPoint<Guard::kSwitching>(count, points, rounds, checksum);
      const double guardedBranching = NanosecondsPerPoint<Guard::kBranching>(count, points, rounds, checksum);
      LoadState(kFlushToZero);
      const double switched = NanosecondsPerPoint<Guard::kSwitching>(count, points, rounds, checksum);
      const double switchedBranching = NanosecondsPerPoint<Guard::kBranching>(count, points, rounds, checksum);
      LoadState(kDelphiMxcsr);
      const double unmasked = NanosecondsPerPoint<Guard::kSwitching>(count, points, rounds, checksum);
      LoadState(kDefault);
      std::printf("%-22s %8.2f %7.2f/%-7.2f %7.2f/%-7.2f %8.2f   %.2f/%.2f, %.2f/%.2f, %.2f\n", row.name, bare, guarded,
                  guardedBranching, switched, switchedBranching, unmasked, guarded - bare, guardedBranching - bare,
                  switched - bare, switchedBranching - bare, unmasked - bare);
    });
  }
  std::printf("(checksum %lld)\n", static_cast<long long>(checksum));
  return 0;
}
