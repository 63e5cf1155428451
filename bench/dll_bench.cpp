// Times Tessellum.dll as the host drives it, one CalcPointFloat call per point
// from one thread, over the views of views.h in each of the orders a host may
// visit their pixels (VisitOrder), and the literal implementation of the test
// tree built into this program with the same compiler and flags (its absolute
// value in SSE2 as the product's; see tests/reference), in one run; with
// --earlier, also earlier or other builds of the module, each in a column
// of its own.  Runs under Wine:
//
//   build/win32/wine-run build/win32/bin/tessellum-bench-dll.exe [MODULE] [--earlier=MODULE]...
//       [--views=PREFIX] [--orders=ORDER,...] [--stride=N] [--runs=N]
//
// ORDER is rows, columns, tiles, serpentine, interlaced or shuffled; all of
// them by default.
//
// Each figure is the fastest of --runs sweeps (3 by default), the others
// having been slowed down by whatever else the machine was doing; the sweeps
// of one view take turns.
//
// With --host-states, it times instead the DLL alone over each formula's deep
// views, in the same orders, with the calling thread in the floating-point
// states that host runtimes leave it in (x87 control word, MXCSR), the states
// taking turns within every run, and prints the fastest sweep of each beside
// its ratio to MSVC's state (for flush-to-zero, the difference in ns):
//
//   build/win32/wine-run build/win32/bin/tessellum-bench-dll.exe --host-states [MODULE] [--views=PREFIX]
//       [--orders=ORDER,...] [--stride=N] [--runs=N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "floating_point_states.h"
#include "formula_table.h"
#include "plugin_module.h"
#include "point_requests.h"
#include "views.h"

namespace tessellum::bench {
namespace {

struct SweepResult {
  int64_t points = 0;
  int64_t countSum = 0;
  double seconds = 0.0;
};

template <typename Count>
SweepResult SweepGrid(const std::vector<Point>& points, Count count) {
  SweepResult result;
  const auto start = std::chrono::steady_clock::now();
  for (const Point& point : points) {
    result.countSum += count(point.x, point.y);
    ++result.points;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

SweepResult SweepModule(const host::PluginModule& module, ApolloParams* block, const View& view,
                        const std::vector<Point>& points) {
  PointRequest request = test::Request(0.0, 0.0, view.maxIterations, block);
  return SweepGrid(points, [&](double x, double y) {
    request.pointX = x;
    request.pointY = y;
    return module.CalcPointFloat(view.formula, &request);
  });
}

SweepResult SweepLiteral(const View& view, const std::vector<Point>& points) {
  const int32_t limit = view.maxIterations;
  return reference::WithRoutine(reference::kLiteral, view.formula, reference::kDefaultRadii, [&](auto count) {
    return SweepGrid(points, [&](double x, double y) { return count(x, y, limit); });
  });
}

using test::kHostStates;
constexpr int kHostStateCount = sizeof kHostStates / sizeof kHostStates[0];

// Loads both control words with every flag cleared, so that no x87 exception
// is pending under the unmasked ones.
void LoadThreadState(uint16_t x87Control, uint32_t mxcsr) {
  __asm__ __volatile__("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(x87Control), "m"(mxcsr) : "memory");
}

bool IsDeep(const View& view) { return std::strstr(view.name, "/whole") == nullptr; }

// What a run sweeps: the views whose names begin with the prefix, each in
// these orders, every stride-th point, the fastest of `runs` sweeps.
struct Sweeps {
  std::string viewPrefix;
  std::vector<VisitOrder> orders;
  int stride = 1;
  int runs = 3;

  bool Includes(const View& view) const {
    return std::strncmp(view.name, viewPrefix.c_str(), viewPrefix.size()) == 0;
  }
};

const char* OrderName(VisitOrder order) {
  for (const auto& named : kVisitOrders) {
    if (named.order == order) return named.name;
  }
  return "?";
}

// The orders named in a comma-separated list, or false for a name that is none.
bool ParseOrders(const char* list, std::vector<VisitOrder>& orders) {
  orders.clear();
  for (const char* name = list; *name != '\0';) {
    const size_t length = std::strcspn(name, ",");
    bool found = false;
    for (const auto& named : kVisitOrders) {
      if (std::strlen(named.name) == length && std::strncmp(named.name, name, length) == 0) {
        orders.push_back(named.order);
        found = true;
      }
    }
    if (!found) return false;
    name += length + (name[length] == ',' ? 1 : 0);
  }
  return !orders.empty();
}

int TimeHostStates(const host::PluginModule& module, ApolloParams* block, const Sweeps& sweeps) {
  std::printf("ns per point through CalcPointFloat, fastest of %d interleaved sweeps, every %d%s point\n",
              sweeps.runs, sweeps.stride, sweeps.stride == 1 ? "" : "th");
  std::printf("%-37s", "view");
  for (const test::NamedHostState& state : kHostStates) std::printf(" %15s", state.name);
  std::printf("   ratios to MSVC (flush to zero: ns more)\n");
  int mismatches = 0;
  for (const VisitOrder order : sweeps.orders) {
    for (const View& view : kViews) {
      if (!IsDeep(view) || !sweeps.Includes(view)) continue;
      const std::vector<Point> points = ViewPoints(view, sweeps.stride, order);
      SweepResult best[kHostStateCount];
      for (int run = 0; run < sweeps.runs; ++run) {
        for (int k = 0; k < kHostStateCount; ++k) {
          const int i = (run + k) % kHostStateCount;
          LoadThreadState(kHostStates[i].state.x87Control, kHostStates[i].state.mxcsr);
          const SweepResult result = SweepModule(module, block, view, points);
          LoadThreadState(test::kDefaultState.x87Control, test::kDefaultState.mxcsr);
          if (run == 0 || result.seconds < best[i].seconds) best[i] = result;
        }
      }
      double ns[kHostStateCount];
      std::printf("%-37s", (std::string(view.name) + "/" + OrderName(order)).c_str());
      for (int i = 0; i < kHostStateCount; ++i) {
        ns[i] = best[i].seconds * 1e9 / double(best[i].points);
        std::printf(" %15.2f", ns[i]);
        if (best[i].countSum != best[0].countSum) ++mismatches;
      }
      std::printf("   ");
      for (int i = 1; i < kHostStateCount - 1; ++i) std::printf("%.3f ", ns[i] / ns[0]);
      std::printf("%+.1f\n", ns[kHostStateCount - 1] - ns[0]);
    }
  }
  if (mismatches != 0) std::printf("%d sweeps counted differently from MSVC's state\n", mismatches);
  return mismatches == 0 ? 0 : 1;
}

// The fastest of `runs` sweeps of each, taken in turn, so that whatever else
// the machine is doing slows them alike.
std::vector<SweepResult> FastestInTurn(int runs, const std::vector<std::function<SweepResult()>>& sweeps) {
  std::vector<SweepResult> best(sweeps.size());
  for (int i = 0; i < runs; ++i) {
    for (size_t n = 0; n < sweeps.size(); ++n) {
      const SweepResult next = sweeps[n]();
      if (i == 0 || next.seconds < best[n].seconds) best[n] = next;
    }
  }
  return best;
}

double NsPerPoint(const SweepResult& result) { return result.seconds * 1e9 / double(result.points); }

}  // namespace
}  // namespace tessellum::bench

int main(int argc, char** argv) {
  using namespace tessellum;
  using namespace tessellum::bench;
  std::string path = "Tessellum.dll";
  std::vector<std::string> earlierPaths;
  Sweeps sweeps;
  for (const auto& named : kVisitOrders) sweeps.orders.push_back(named.order);
  bool hostStates = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--host-states") == 0) {
      hostStates = true;
    } else if (std::strncmp(argv[i], "--stride=", 9) == 0) {
      sweeps.stride = std::atoi(argv[i] + 9);
    } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      sweeps.runs = std::atoi(argv[i] + 7);
    } else if (std::strncmp(argv[i], "--views=", 8) == 0) {
      sweeps.viewPrefix = argv[i] + 8;
    } else if (std::strncmp(argv[i], "--orders=", 9) == 0) {
      if (!ParseOrders(argv[i] + 9, sweeps.orders)) {
        std::fprintf(stderr, "--orders takes a comma-separated list of:");
        for (const auto& named : kVisitOrders) std::fprintf(stderr, " %s", named.name);
        std::fprintf(stderr, "\n");
        return 2;
      }
    } else if (std::strncmp(argv[i], "--earlier=", 10) == 0) {
      earlierPaths.push_back(argv[i] + 10);
    } else {
      path = argv[i];
    }
  }
  if (sweeps.stride < 1 || sweeps.runs < 1) {
    std::fprintf(stderr, "--stride and --runs must be at least 1\n");
    return 2;
  }

  std::string error;
  const std::unique_ptr<host::PluginModule> module = host::PluginModule::Load(path, error);
  if (module == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Earlier builds of the module, each under a file name of its own (they are
  // loaded beside the first), timed in the same turns.
  std::vector<std::unique_ptr<host::PluginModule>> earlier;
  for (const std::string& earlierPath : earlierPaths) {
    earlier.push_back(host::PluginModule::Load(earlierPath, error));
    if (earlier.back() == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  ApolloParams* block = nullptr;
  int32_t size = 0;
  module->Constructor(ApolloCircles, &block, &size);
  if (hostStates) {
    const int status = TimeHostStates(*module, block, sweeps);
    module->Destructor(ApolloCircles, block);
    return status;
  }

  std::printf("%-37s %13s %11s %7s", "view", "literal ns/pt", "DLL ns/pt", "ratio");
  for (size_t k = 0; k < earlier.size(); ++k) std::printf(" %11s %7s %9s", "earlier", "ratio", "DLL/earl.");
  std::printf(" %10s\n", "mean count");
  int mismatches = 0;
  for (const VisitOrder order : sweeps.orders) {
    for (const View& view : kViews) {
      if (!sweeps.Includes(view)) continue;
      const std::vector<Point> points = ViewPoints(view, sweeps.stride, order);
      const std::string name = std::string(view.name) + "/" + OrderName(order);
      std::vector<std::function<SweepResult()>> turns{[&] { return SweepLiteral(view, points); },
                                                      [&] { return SweepModule(*module, block, view, points); }};
      for (const std::unique_ptr<host::PluginModule>& other : earlier) {
        turns.push_back([&] { return SweepModule(*other, block, view, points); });
      }
      const std::vector<SweepResult> best = FastestInTurn(sweeps.runs, turns);
      const SweepResult& literal = best[0];
      const SweepResult& product = best[1];
      std::printf("%-37s %13.2f %11.2f %7.3f", name.c_str(), NsPerPoint(literal), NsPerPoint(product),
                  NsPerPoint(product) / NsPerPoint(literal));
      for (size_t k = 2; k < best.size(); ++k) {
        std::printf(" %11.2f %7.3f %9.3f", NsPerPoint(best[k]), NsPerPoint(best[k]) / NsPerPoint(literal),
                    NsPerPoint(product) / NsPerPoint(best[k]));
      }
      std::printf(" %10.3f\n", double(product.countSum) / double(product.points));
      // The sums of the counts must agree; the differential test compares every count.
      for (const SweepResult& result : best) {
        if (result.countSum != literal.countSum) {
          std::printf("  count sums differ: literal %lld, module %lld\n", static_cast<long long>(literal.countSum),
                      static_cast<long long>(result.countSum));
          ++mismatches;
        }
      }
    }
  }
  module->Destructor(ApolloCircles, block);
  return mismatches == 0 ? 0 : 1;
}
