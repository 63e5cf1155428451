// Per-point cost of the three formulas over the views of views.h, for the
// product's formulas and for the literal implementation of the test tree, in
// one run so that their ratio is measured on one machine at one time; and the
// latency and throughput of the operations that bound them.  Sierpinski's
// Triangle and Apollo Circles are also timed with a memo ("memo"), which
// reuses what the points before computed, and every view both in row order
// (".../rows/...") and in one shuffled order of the same points
// (".../shuffled/..."), where neighbours in time share only the levels above
// the view.
//
//   tessellum-bench [--stride=N] [benchmark options]
//       times every view (every N-th column and row; 1 by default)
//   tessellum-bench --sweep=VIEW/IMPLEMENTATION[/shuffled] [--stride=N]
//       sweeps one view once and prints its points and count sum, for
//       valgrind --tool=callgrind --toggle-collect='*SweepView*'
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <string>
#include <vector>

#include "apollo_circles/apollo_level.h"
#include "formula_table.h"
#include "sierpinski/sierpinski_memo.h"
#include "views.h"

namespace tessellum::bench {
namespace {

using reference::Implementation;

// The product as a host thread with a state calls it: Sierpinski's Triangle
// and Apollo Circles take up the last point's descent.  One memo each, as one
// thread has one.
SierpinskiMemo sierpinskiMemo{};
ApolloMemo apolloMemo{};
int32_t SierpinskiWithMemo(double x, double y, int32_t limit, ApolloRadii) {
  return CalcSierpinski(x, y, limit, &sierpinskiMemo);
}
int32_t ApolloWithMemo(double x, double y, int32_t limit, ApolloRadii radii) {
  return CalcApolloCircles(x, y, limit, radii, &apolloMemo);
}
constexpr Implementation kProductWithMemo = [] {
  Implementation withMemo = reference::kProduct;
  withMemo.name = "memo";
  withMemo.routines[SierpinskiTriangle] = SierpinskiWithMemo;
  withMemo.routines[ApolloCircles] = ApolloWithMemo;
  return withMemo;
}();

const Implementation* const kImplementations[] = {&reference::kLiteral, &reference::kProduct, &kProductWithMemo};


struct SweepResult {
  int64_t points = 0;
  int64_t countSum = 0;
};

template <typename Count>
SweepResult SweepGrid(const View& view, int stride, Count count) {
  SweepResult result;
  ForEachPoint(view, stride, [&](double x, double y) {
    result.countSum += count(x, y);
    ++result.points;
  });
  return result;
}

// The same over listed points, for the shuffled order.
[[gnu::noinline]] SweepResult SweepListed(const View& view, const Implementation& implementation,
                                          const std::vector<Point>& points) {
  const int32_t limit = view.maxIterations;
  return reference::WithRoutine(implementation, view.formula, reference::kDefaultRadii, [&](auto count) {
    SweepResult result;
    for (const Point& point : points) {
      result.countSum += count(point.x, point.y, limit);
      ++result.points;
    }
    return result;
  });
}

// Not inlined, so that callgrind can collect this function alone.
[[gnu::noinline]] SweepResult SweepView(const View& view, const Implementation& implementation, int stride) {
  const int32_t limit = view.maxIterations;
  return reference::WithRoutine(implementation, view.formula, reference::kDefaultRadii, [&](auto count) {
    return SweepGrid(view, stride, [&](double x, double y) { return count(x, y, limit); });
  });
}

// The levels that the descents of Four Circles and Sierpinski's Triangle test
// per point, counted exactly by the literal implementation's instrumented
// descent in a pass of its own, outside the timed sweeps; 0 for Apollo
// Circles, whose cost per point is what counts.
double LevelsPerPoint(const View& view, int stride) {
  const int32_t limit = view.maxIterations;
  SweepResult levels;
  switch (view.formula) {
    case 0:
      levels = SweepGrid(view, stride, [&](double x, double y) { return reference::FourCirclesLevels(x, y, limit); });
      break;
    case 1:
      levels = SweepGrid(view, stride, [&](double x, double y) { return reference::SierpinskiLevels(x, y, limit); });
      break;
    default:
      return 0.0;
  }
  return double(levels.countSum) / double(levels.points);
}

void TimeView(benchmark::State& state, const View& view, const Implementation& implementation, int stride,
              bool shuffled) {
  SweepResult result;
  const std::vector<Point> points = shuffled ? ViewPoints(view, stride, VisitOrder::kShuffled) : std::vector<Point>{};
  for (auto _ : state) {
    result = shuffled ? SweepListed(view, implementation, points) : SweepView(view, implementation, stride);
    benchmark::DoNotOptimize(result);
  }
  using benchmark::Counter;
  state.counters["ns_per_point"] =
      Counter(double(result.points) * 1e-9, Counter::kIsIterationInvariantRate | Counter::kInvert);
  state.counters["mean_count"] = double(result.countSum) / double(result.points);
  state.counters["levels_per_point"] = LevelsPerPoint(view, stride);
}

constexpr int kChainLength = 1 << 16;

// x = |x - e| over and over: the dependency of one Four Circles level on the
// previous one.
void SubtractAbsChain(benchmark::State& state) {
  volatile double start = 0.7, step = 0.3;
  for (auto _ : state) {
    double x = start;
    const double e = step;
    for (int i = 0; i < kChainLength; ++i) x = std::fabs(x - e);
    benchmark::DoNotOptimize(x);
  }
  state.counters["ns_per_op"] =
      benchmark::Counter(kChainLength * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Eight independent chains, enough to keep the divider or the square-root unit
// busy: the time per operation is its throughput, not its latency.  The empty
// asm keeps each value scalar and in its register, so the compiler neither
// vectorises nor folds the chains.
template <typename Step>
void ThroughputOf(benchmark::State& state, Step step) {
  volatile double seed = 1.75;
  for (auto _ : state) {
    double v0 = seed, v1 = seed + 0.5, v2 = seed + 1.0, v3 = seed + 1.5;
    double v4 = seed + 2.0, v5 = seed + 2.5, v6 = seed + 3.0, v7 = seed + 3.5;
    for (int i = 0; i < kChainLength; i += 8) {
      v0 = step(v0), v1 = step(v1), v2 = step(v2), v3 = step(v3);
      v4 = step(v4), v5 = step(v5), v6 = step(v6), v7 = step(v7);
      asm("" : "+x"(v0), "+x"(v1), "+x"(v2), "+x"(v3), "+x"(v4), "+x"(v5), "+x"(v6), "+x"(v7));
    }
    benchmark::DoNotOptimize(v0 + v1 + v2 + v3 + v4 + v5 + v6 + v7);
  }
  state.counters["ns_per_op"] =
      benchmark::Counter(kChainLength * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same for SSE2 pairs, timed per instruction, each of which performs two
// of the operations.
template <typename Step>
void PairThroughputOf(benchmark::State& state, Step step) {
  volatile double seed = 1.75;
  for (auto _ : state) {
    __m128d v[8];
    for (int j = 0; j < 8; ++j) v[j] = _mm_setr_pd(seed + 0.5 * j, seed + 0.5 * j + 0.25);
    for (int i = 0; i < kChainLength; i += 8) {
      for (int j = 0; j < 8; ++j) v[j] = step(v[j]);
      asm("" : "+x"(v[0]), "+x"(v[1]), "+x"(v[2]), "+x"(v[3]), "+x"(v[4]), "+x"(v[5]), "+x"(v[6]), "+x"(v[7]));
    }
    __m128d sum = v[0];
    for (int j = 1; j < 8; ++j) sum = _mm_add_pd(sum, v[j]);
    benchmark::DoNotOptimize(_mm_cvtsd_f64(sum));
  }
  state.counters["ns_per_op"] =
      benchmark::Counter(kChainLength * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DivisionPairThroughput(benchmark::State& state) {
  PairThroughputOf(state, [](__m128d v) { return _mm_div_pd(_mm_set1_pd(6.0), v); });
}

void SquareRootPairThroughput(benchmark::State& state) {
  PairThroughputOf(state, [](__m128d v) { return _mm_sqrt_pd(_mm_mul_pd(v, _mm_set1_pd(3.0))); });
}

void DivisionThroughput(benchmark::State& state) {
  ThroughputOf(state, [](double v) { return 6.0 / v; });
}

void SquareRootThroughput(benchmark::State& state) {
  // v -> sqrt(3 v) stays near 3: generic operands, no special values.
  ThroughputOf(state, [](double v) { return std::sqrt(v * 3.0); });
}

const View* FindView(const std::string& name) {
  for (const View& view : kViews) {
    if (name == view.name) return &view;
  }
  return nullptr;
}

const Implementation* FindImplementation(const std::string& name) {
  for (const Implementation* implementation : kImplementations) {
    if (name == implementation->name) return implementation;
  }
  return nullptr;
}

}  // namespace
}  // namespace tessellum::bench

int main(int argc, char** argv) {
  using namespace tessellum::bench;
  int stride = 1;
  std::string sweep;
  std::vector<char*> passOn;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--stride=", 9) == 0) {
      stride = std::atoi(argv[i] + 9);
    } else if (std::strncmp(argv[i], "--sweep=", 8) == 0) {
      sweep = argv[i] + 8;
    } else {
      passOn.push_back(argv[i]);
    }
  }
  if (stride < 1) {
    std::fprintf(stderr, "--stride must be at least 1\n");
    return 2;
  }

  if (!sweep.empty()) {
    const std::string shuffledSuffix = "/shuffled";
    const bool shuffled =
        sweep.size() > shuffledSuffix.size() &&
        sweep.compare(sweep.size() - shuffledSuffix.size(), shuffledSuffix.size(), shuffledSuffix) == 0;
    if (shuffled) sweep.resize(sweep.size() - shuffledSuffix.size());
    const size_t slash = sweep.rfind('/');
    const View* view = slash == std::string::npos ? nullptr : FindView(sweep.substr(0, slash));
    const Implementation* implementation =
        slash == std::string::npos ? nullptr : FindImplementation(sweep.substr(slash + 1));
    if (view == nullptr || implementation == nullptr) {
      std::fprintf(stderr, "no view/implementation %s\n", sweep.c_str());
      return 2;
    }
    const SweepResult result = shuffled ? SweepListed(*view, *implementation, ViewPoints(*view, stride, VisitOrder::kShuffled))
                                        : SweepView(*view, *implementation, stride);
    std::printf("points %lld count_sum %lld\n", static_cast<long long>(result.points),
                static_cast<long long>(result.countSum));
    return 0;
  }

  for (bool shuffled : {false, true}) {
    for (const View& view : kViews) {
      for (const Implementation* implementation : kImplementations) {
        // Four Circles keeps no memo.
        if (implementation == &kProductWithMemo && view.formula == tessellum::FourCircles) continue;
        const std::string name =
            std::string(view.name) + (shuffled ? "/shuffled/" : "/rows/") + implementation->name;
        benchmark::RegisterBenchmark(name.c_str(), TimeView, view, *implementation, stride, shuffled)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->UseRealTime();
      }
    }
  }
  benchmark::RegisterBenchmark("SubtractAbsChain", SubtractAbsChain);
  benchmark::RegisterBenchmark("DivisionThroughput", DivisionThroughput);
  benchmark::RegisterBenchmark("SquareRootThroughput", SquareRootThroughput);
  benchmark::RegisterBenchmark("DivisionPairThroughput", DivisionPairThroughput);
  benchmark::RegisterBenchmark("SquareRootPairThroughput", SquareRootPairThroughput);

  int passOnCount = static_cast<int>(passOn.size());
  benchmark::Initialize(&passOnCount, passOn.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
