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
// states that host runtimes leave it in (x87 control word, MXCSR), or with
// --mxcsr= in the MXCSR values listed (hexadecimal, comma-separated; "every"
// for a set of every rounding mode, flush-to-zero and denormals-are-zero
// under five masks), the states taking turns within every run, and prints
// the fastest sweep of each beside its ratio to the first state's.  With
// --alternate, it times the thread changing its state between calls: the
// first state and each other in turn, beside each alone.
//
//   build/win32/wine-run build/win32/bin/tessellum-bench-dll.exe --host-states [MODULE] [--views=PREFIX]
//       [--orders=ORDER,...] [--stride=N] [--runs=N] [--mxcsr=LIST|every]
//   build/win32/wine-run build/win32/bin/tessellum-bench-dll.exe --alternate --mxcsr=LIST [MODULE] ...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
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

// Loads both control words with every flag cleared, so that no x87 exception
// is pending under the unmasked ones.
void LoadThreadState(uint16_t x87Control, uint32_t mxcsr) {
  __asm__ __volatile__("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(x87Control), "m"(mxcsr) : "memory");
}

// The sweep's own arithmetic (the time taken) is done in the default state:
// a host state may unmask inexact, which nearly every operation raises.  With
// `during`, the thread is in that state for the calls.
template <typename Count>
SweepResult SweepGrid(const std::vector<Point>& points, Count count,
                      const test::HostFloatingPointState* during = nullptr) {
  SweepResult result;
  const auto start = std::chrono::steady_clock::now();
  if (during != nullptr) LoadThreadState(during->x87Control, during->mxcsr);
  for (const Point& point : points) {
    result.countSum += count(point.x, point.y);
    ++result.points;
  }
  if (during != nullptr) LoadThreadState(test::kDefaultState.x87Control, test::kDefaultState.mxcsr);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

SweepResult SweepModule(const host::PluginModule& module, ApolloParams* block, const View& view,
                        const std::vector<Point>& points, const test::HostFloatingPointState* during = nullptr) {
  PointRequest request = test::Request(0.0, 0.0, view.maxIterations, block);
  return SweepGrid(
      points,
      [&](double x, double y) {
        request.pointX = x;
        request.pointY = y;
        return module.CalcPointFloat(view.formula, &request);
      },
      during);
}

// The same, with MXCSR loaded before each call: `even` before the first,
// third, ..., `odd` before the others.
SweepResult SweepModule(const host::PluginModule& module, ApolloParams* block, const View& view,
                        const std::vector<Point>& points, uint32_t even, uint32_t odd) {
  PointRequest request = test::Request(0.0, 0.0, view.maxIterations, block);
  const uint32_t mxcsr[2] = {even, odd};
  size_t call = 0;
  const test::HostFloatingPointState first{test::kX87Default, even};
  return SweepGrid(
      points,
      [&](double x, double y) {
        request.pointX = x;
        request.pointY = y;
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr[call++ & 1]) : "memory");
        return module.CalcPointFloat(view.formula, &request);
      },
      &first);
}

SweepResult SweepLiteral(const View& view, const std::vector<Point>& points) {
  const int32_t limit = view.maxIterations;
  return reference::WithRoutine(reference::kLiteral, view.formula, reference::kDefaultRadii, [&](auto count) {
    return SweepGrid(points, [&](double x, double y) { return count(x, y, limit); });
  });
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

// The states of --mxcsr=every: each rounding mode, with and without
// flush-to-zero and denormals-are-zero, under each of these masks: all
// exceptions masked, invalid, division by zero and overflow unmasked (as
// current Delphi runtimes have it), underflow unmasked, inexact unmasked, and
// all unmasked; then the default with every flag raised.  The x87 unit in
// its default.
std::string EveryControlStateValues() {
  std::string list;
  for (uint32_t mask : {0x1F80u, 0x1900u, 0x1780u, 0x0F80u, 0x0000u}) {
    for (uint32_t rounding = 0; rounding < 4; ++rounding) {
      for (uint32_t ftzDaz : {0x0000u, 0x8000u, 0x0040u, 0x8040u}) {
        char value[8];
        std::snprintf(value, sizeof value, "%04X,", mask | rounding << 13 | ftzDaz);
        list += value;
      }
    }
  }
  return list + "1FBF";
}

// The states named in a comma-separated list of MXCSR values in hexadecimal,
// the x87 unit in its default, or those of EveryControlStateValues.  The names live
// as long as the program.
bool ParseStates(const char* list, std::vector<test::NamedHostState>& states) {
  static std::vector<std::string> names;
  const std::string values = std::strcmp(list, "every") == 0 ? EveryControlStateValues() : std::string(list);
  names.clear();
  for (size_t at = 0; at <= values.size();) {
    const size_t end = std::min(values.find(',', at), values.size());
    names.push_back(values.substr(at, end - at));
    at = end + 1;
  }
  states.clear();
  for (const std::string& name : names) {
    char* end = nullptr;
    const unsigned long mxcsr = std::strtoul(name.c_str(), &end, 16);
    if (name.empty() || *end != '\0' || mxcsr > 0xFFFF) return false;
    states.push_back({name.c_str(), {test::kX87Default, uint32_t(mxcsr)}});
  }
  return !states.empty();
}

int TimeHostStates(const host::PluginModule& module, ApolloParams* block, const Sweeps& sweeps,
                   const std::vector<test::NamedHostState>& states) {
  const size_t count = states.size();
  std::printf("ns per point through CalcPointFloat, fastest of %d interleaved sweeps, every %d%s point\n",
              sweeps.runs, sweeps.stride, sweeps.stride == 1 ? "" : "th");
  std::printf("%-37s", "view");
  for (const test::NamedHostState& state : states) std::printf(" %15s", state.name);
  std::printf("   ratios to %s\n", states[0].name);
  int mismatches = 0;
  for (const VisitOrder order : sweeps.orders) {
    for (const View& view : kViews) {
      if (!IsDeep(view) || !sweeps.Includes(view)) continue;
      const std::vector<Point> points = ViewPoints(view, sweeps.stride, order);
      std::vector<SweepResult> best(count);
      for (int run = 0; run < sweeps.runs; ++run) {
        for (size_t k = 0; k < count; ++k) {
          const size_t i = (run + k) % count;
          const SweepResult result = SweepModule(module, block, view, points, &states[i].state);
          if (run == 0 || result.seconds < best[i].seconds) best[i] = result;
        }
      }
      std::vector<double> ns(count);
      std::printf("%-37s", (std::string(view.name) + "/" + OrderName(order)).c_str());
      for (size_t i = 0; i < count; ++i) {
        ns[i] = best[i].seconds * 1e9 / double(best[i].points);
        std::printf(" %15.2f", ns[i]);
        if (best[i].countSum != best[0].countSum) ++mismatches;
      }
      std::printf("   ");
      for (size_t i = 1; i < count; ++i) std::printf("%.3f ", ns[i] / ns[0]);
      std::printf("\n");
    }
  }
  if (mismatches != 0) std::printf("%d sweeps counted differently from the first state\n", mismatches);
  return mismatches == 0 ? 0 : 1;
}

// A host whose thread changes its state between calls: each sweep loads a
// state's MXCSR before every call, the first state's alone, the other's
// alone, or the two in turn, so that all three pay the host's own loads.
int TimeAlternatingStates(const host::PluginModule& module, ApolloParams* block, const Sweeps& sweeps,
                          const std::vector<test::NamedHostState>& states) {
  std::printf("ns per point through CalcPointFloat, MXCSR loaded before every call, fastest of %d sweeps\n",
              sweeps.runs);
  std::printf("%-37s %9s %15s %15s %15s %9s\n", "view", "states", "first alone", "second alone", "in turn",
              "turn/mean");
  int mismatches = 0;
  for (size_t other = 1; other < states.size(); ++other) {
    const uint32_t first = states[0].state.mxcsr, second = states[other].state.mxcsr;
    for (const VisitOrder order : sweeps.orders) {
      for (const View& view : kViews) {
        if (!IsDeep(view) || !sweeps.Includes(view)) continue;
        const std::vector<Point> points = ViewPoints(view, sweeps.stride, order);
        const auto sweepIn = [&](uint32_t even, uint32_t odd) {
          return [&, even, odd] { return SweepModule(module, block, view, points, even, odd); };
        };
        const std::vector<SweepResult> best =
            FastestInTurn(sweeps.runs, {sweepIn(first, first), sweepIn(second, second), sweepIn(first, second)});
        const double alone1 = NsPerPoint(best[0]), alone2 = NsPerPoint(best[1]), turn = NsPerPoint(best[2]);
        std::printf("%-37s %4s/%-4s %15.2f %15.2f %15.2f %9.3f\n",
                    (std::string(view.name) + "/" + OrderName(order)).c_str(), states[0].name, states[other].name,
                    alone1, alone2, turn, turn / (0.5 * (alone1 + alone2)));
        mismatches += best[1].countSum != best[0].countSum || best[2].countSum != best[0].countSum;
      }
    }
  }
  if (mismatches != 0) std::printf("%d sweeps counted differently\n", mismatches);
  return mismatches == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tessellum::bench

int main(int argc, char** argv) {
  using namespace tessellum;
  using namespace tessellum::bench;
  std::string path = "Tessellum.dll";
  std::vector<std::string> earlierPaths;
  Sweeps sweeps;
  for (const auto& named : kVisitOrders) sweeps.orders.push_back(named.order);
  bool hostStates = false, alternate = false;
  std::vector<test::NamedHostState> states(std::begin(test::kHostStates), std::end(test::kHostStates));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--host-states") == 0) {
      hostStates = true;
    } else if (std::strcmp(argv[i], "--alternate") == 0) {
      alternate = true;
    } else if (std::strncmp(argv[i], "--mxcsr=", 8) == 0) {
      if (!ParseStates(argv[i] + 8, states)) {
        std::fprintf(stderr, "--mxcsr takes a comma-separated list of MXCSR values in hexadecimal, or every\n");
        return 2;
      }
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
  if (hostStates || alternate) {
    const int status = alternate ? TimeAlternatingStates(*module, block, sweeps, states)
                                 : TimeHostStates(*module, block, sweeps, states);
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
