// How the module's speed grows with a host's threads, beside the literal
// implementation of the test tree built into this program with the product's
// flags (tests/reference): one big view of views.h, its plane drawn at
// --size, rendered by N threads that take its rows in turn from a shared
// counter, as hosts hand out work, each thread calling CalcPointFloat once a
// pixel and storing the count in the picture.  The builds and thread counts
// take turns within every run; each figure is the fastest of --runs, and
// both pictures are compared count for count.  Under Wine it loads
// Tessellum.dll, natively Tessellum.so:
//
//   build/win32/wine-run build/win32/bin/thread_scaling.exe [MODULE] [--views=NAME,...]
//       [--threads=1,14] [--size=3840x2160] [--runs=3] [--row-step=K] [--literal=no]
//
// The defaults are those shown, and the view Apollo/limit_point; a view's
// name may be the start of several (Apollo/cusp).  Per build and thread count
// it prints the render's time, its thread time per point (the time times the
// threads, over the points), the median thread's own time per point, the
// speed-up over the first thread count (1 unless told otherwise), and the
// DLL's speed-up over the literal's.  With --row-step=K the threads take only
// every K-th row, 0, K, 2K, ...: one thread then meets the rows that one of K
// threads taking rows in turn would, and its time per point, beside the same
// thread's on every row, is what the interleaving costs the kept path.  The
// threads are made and waiting before each timed render.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formula_table.h"
#include "plugin_module.h"
#include "point_requests.h"
#include "views.h"

namespace tessellum::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Render {
  const View& view;
  preview::ImageSize size;
  int32_t rowStep;
  int32_t Rows() const { return (size.height + rowStep - 1) / rowStep; }
  int64_t Points() const { return int64_t(Rows()) * size.width; }
};

// One row of counts, through the module or the literal implementation.
class RowCounter {
 public:
  virtual ~RowCounter() = default;
  virtual void CountRow(const Render& render, int32_t row, int32_t* counts) const = 0;
};

class ModuleRows final : public RowCounter {
 public:
  ModuleRows(const host::PluginModule& module, ApolloParams* block) : module_(module), block_(block) {}
  void CountRow(const Render& render, int32_t row, int32_t* counts) const override {
    const preview::View plane = render.view.plane;
    PointRequest request = test::Request(0.0, 0.0, render.view.maxIterations, block_);
    for (int32_t column = 0; column < render.size.width; ++column) {
      const preview::PlanePoint point = preview::PixelCentre(plane, render.size, column, row);
      request.pointX = point.x;
      request.pointY = point.y;
      counts[column] = module_.CalcPointFloat(render.view.formula, &request);
    }
  }

 private:
  const host::PluginModule& module_;
  ApolloParams* block_;
};

class LiteralRows final : public RowCounter {
 public:
  void CountRow(const Render& render, int32_t row, int32_t* counts) const override {
    const preview::View plane = render.view.plane;
    const int32_t limit = render.view.maxIterations;
    reference::WithRoutine(reference::kLiteral, render.view.formula, reference::kDefaultRadii, [&](auto count) {
      for (int32_t column = 0; column < render.size.width; ++column) {
        const preview::PlanePoint point = preview::PixelCentre(plane, render.size, column, row);
        counts[column] = count(point.x, point.y, limit);
      }
      return 0;
    });
  }
};

struct Timing {
  double seconds = 1e300;
  // The median over the threads of each one's time per point, from its
  // first row's start to its last row's end: what a thread undisturbed by
  // the machine's other work pays, where the render's time also holds the
  // threads that shared a processor with something else.
  double threadNsPerPoint = 0.0;
};

// From the threads' start to the end of the last row.  The threads are new to
// the module, as a host's new workers are: each claims its state at its first
// point.
Timing TimeRender(const Render& render, const RowCounter& counter, int threads, std::vector<int32_t>& picture) {
  std::atomic<int32_t> nextRow{0};
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<Clock::time_point> begins(threads), ends(threads);
  std::vector<int32_t> rowsCounted(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      ++ready;
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      begins[t] = Clock::now();
      int32_t rows = 0;
      for (int32_t taken; (taken = nextRow.fetch_add(1, std::memory_order_relaxed)) < render.Rows(); ++rows) {
        counter.CountRow(render, taken * render.rowStep, &picture[size_t(taken) * render.size.width]);
      }
      ends[t] = Clock::now();
      rowsCounted[t] = rows;
    });
  }
  while (ready.load() < threads) std::this_thread::yield();
  const Clock::time_point start = Clock::now();
  go.store(true, std::memory_order_release);
  for (std::thread& worker : workers) worker.join();
  std::vector<double> perPoint;
  for (int t = 0; t < threads; ++t) {
    if (rowsCounted[t] == 0) continue;
    const double busy = std::chrono::duration<double>(ends[t] - begins[t]).count();
    perPoint.push_back(busy * 1e9 / (double(rowsCounted[t]) * render.size.width));
  }
  std::sort(perPoint.begin(), perPoint.end());
  const Clock::time_point last = *std::max_element(ends.begin(), ends.end());
  return {std::chrono::duration<double>(last - start).count(), perPoint[perPoint.size() / 2]};
}

bool ParseList(const char* text, std::vector<int>& values) {
  values.clear();
  for (char* end = nullptr;; text = end + 1) {
    const long value = std::strtol(text, &end, 10);
    if (end == text || value < 1 || value > 256) return false;
    values.push_back(int(value));
    if (*end == '\0') return true;
    if (*end != ',') return false;
  }
}

bool ParseSize(const char* text, preview::ImageSize& size) {
  char* end = nullptr;
  const long long width = std::strtoll(text, &end, 10);
  if (*end != 'x') return false;
  const long long height = std::strtoll(end + 1, &end, 10);
  if (*end != '\0' || width < 1 || height < 1 || width * height > (1LL << 28)) return false;
  size = {int32_t(width), int32_t(height)};
  return true;
}

// The views named in a comma-separated list, each name the start of one or more.
std::vector<const View*> ViewsNamed(const std::string& list) {
  std::vector<const View*> views;
  for (size_t at = 0; at < list.size();) {
    const size_t end = std::min(list.find(',', at), list.size());
    const std::string prefix = list.substr(at, end - at);
    for (const View& view : kViews) {
      if (std::strncmp(view.name, prefix.c_str(), prefix.size()) == 0) views.push_back(&view);
    }
    at = end + 1;
  }
  return views;
}

}  // namespace
}  // namespace tessellum::bench

int main(int argc, char** argv) {
  using namespace tessellum;
  using namespace tessellum::bench;
  std::string path = host::ModuleBesideProgram();
  std::string viewList = "Apollo/limit_point";
  std::vector<int> threadCounts{1, 14};
  preview::ImageSize size{3840, 2160};
  int runs = 3;
  int rowStep = 1;
  bool withLiteral = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    bool ok = true;
    if (std::strncmp(arg, "--views=", 8) == 0) {
      viewList = arg + 8;
    } else if (std::strncmp(arg, "--threads=", 10) == 0) {
      ok = ParseList(arg + 10, threadCounts);
    } else if (std::strncmp(arg, "--size=", 7) == 0) {
      ok = ParseSize(arg + 7, size);
    } else if (std::strncmp(arg, "--runs=", 7) == 0) {
      runs = std::atoi(arg + 7);
      ok = runs >= 1;
    } else if (std::strncmp(arg, "--row-step=", 11) == 0) {
      rowStep = std::atoi(arg + 11);
      ok = rowStep >= 1;
    } else if (std::strcmp(arg, "--literal=no") == 0) {
      withLiteral = false;
    } else if (arg[0] == '-') {
      ok = false;
    } else {
      path = arg;
    }
    if (!ok) {
      std::fprintf(stderr, "usage: %s [MODULE] [--views=NAME,...] [--threads=N,...] [--size=WxH] [--runs=N] "
                   "[--row-step=K] [--literal=no]\n", argv[0]);
      return 2;
    }
  }
  const std::vector<const View*> views = ViewsNamed(viewList);
  if (views.empty()) {
    std::fprintf(stderr, "no view of bench/views.h begins with any of %s\n", viewList.c_str());
    return 2;
  }

  std::string error;
  const std::unique_ptr<host::PluginModule> module = host::PluginModule::Load(path, error);
  if (module == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ApolloParams* block = nullptr;
  int32_t blockSize = 0;
  module->Constructor(ApolloCircles, &block, &blockSize);
  const ModuleRows moduleRows(*module, block);
  const LiteralRows literalRows;
  struct Build {
    const char* name;
    const RowCounter* counter;
  };
  std::vector<Build> builds{{"DLL", &moduleRows}};
  if (withLiteral) builds.push_back({"literal", &literalRows});

  std::printf("%dx%d, every %d%s row, fastest of %d runs, %u processors\n", size.width, size.height, rowStep,
              rowStep == 1 ? "" : "th", runs, std::thread::hardware_concurrency());
  std::printf("%-22s %-8s %7s %9s %9s %10s %8s %12s\n", "view", "build", "threads", "ms", "ns/point",
              "thread ns", "speed-up", "DLL/literal");
  int mismatches = 0;
  for (const View* view : views) {
    const Render render{*view, size, rowStep};
    // best[build][thread count], and each build's picture of its last run.
    std::vector<std::vector<Timing>> best(builds.size(), std::vector<Timing>(threadCounts.size()));
    std::vector<std::vector<int32_t>> pictures(builds.size(), std::vector<int32_t>(size_t(render.Points()), -1));
    for (int run = 0; run < runs; ++run) {
      for (size_t n = 0; n < threadCounts.size(); ++n) {
        for (size_t b = 0; b < builds.size(); ++b) {
          const Timing timing = TimeRender(render, *builds[b].counter, threadCounts[n], pictures[b]);
          if (timing.seconds < best[b][n].seconds) best[b][n] = timing;
        }
      }
    }
    for (size_t b = 1; b < builds.size(); ++b) mismatches += pictures[b] != pictures[0];
    for (size_t n = 0; n < threadCounts.size(); ++n) {
      for (size_t b = 0; b < builds.size(); ++b) {
        const Timing& timing = best[b][n];
        const double speedUp = best[b][0].seconds / timing.seconds;
        std::printf("%-22s %-8s %7d %9.1f %9.2f %10.2f %8.2f", view->name, builds[b].name, threadCounts[n],
                    timing.seconds * 1e3, timing.seconds * 1e9 * threadCounts[n] / double(render.Points()),
                    timing.threadNsPerPoint, speedUp);
        if (b == 0 && builds.size() > 1) {
          std::printf(" %12.3f", speedUp / (best[1][0].seconds / best[1][n].seconds));
        }
        std::printf("\n");
      }
    }
  }
  if (mismatches != 0) std::printf("%d pictures differ from the DLL's\n", mismatches);
  module->Destructor(ApolloCircles, block);
  return mismatches == 0 ? 0 : 1;
}
