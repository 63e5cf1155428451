// Computing the counts of every pixel on several threads.  The cost of a pixel
// varies by orders of magnitude across a picture (a point in a big circle ends
// at once, one next to a rim descends to the limit), so threads take rows, or
// runs of points within a row when the rows are few, one at a time from a
// shared counter instead of fixed shares, in an order spread evenly over the
// picture, so that the work done so far is a fair sample of the whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "counts.h"
#include "view.h"

namespace tessellum::preview {

// The count of one point; called from several threads at once.
using PointCounter = std::function<int32_t(double x, double y)>;

// How far a job of tasks (rows, runs of points, bands) has come: how many
// are complete, the time they took added up over the workers, how long each
// task in progress has run so far, and how many workers share the job.
struct Progress {
  int32_t done = 0;
  int32_t total = 0;
  double doneSeconds = 0.0;
  std::vector<double> runningSeconds;
  int32_t workers = 1;
};

// Told, on the calling thread, how far a job has come, about ten times a
// second and once at the end.
using ProgressListener = std::function<void(const Progress& progress)>;

// Threads that compute the rows of renders, started once and kept until the
// object goes.  Under Wine, starting threads one after another takes a large
// share of a short render, so a program starts its workers before it has work
// for them, and a render then costs the rows alone.  The workers begin in a
// host thread's floating-point state, and as many workers as the process has
// processors keep to one each (processors.h).
// This pool, its monitor, the idle workers' watching for work and the keeping
// to processors are here for the renderer's scaling over cores, and each stays
// only as long as it shortens the renders of bench/render_scaling.sh; the
// figures are in bench/README.md.
class RenderWorkers {
 public:
  // Returns once every worker is waiting for work.  When the system refuses a
  // thread, the ones started are stopped again and std::system_error tells
  // how many were.
  explicit RenderWorkers(int32_t threads);
  ~RenderWorkers();
  RenderWorkers(const RenderWorkers&) = delete;
  RenderWorkers& operator=(const RenderWorkers&) = delete;

  // The counts of all pixels, row by row from the top, each row from the left,
  // at the centres that PixelCentre gives.  The parts are computed in the
  // spread order, the points of each part from the left; the result depends
  // on neither the order nor the number of threads.  When `cancelled` becomes
  // true the threads stop after their current point and the result is empty.
  // One render at a time.
  Counts Render(const PointCounter& count, const View& view, ImageSize size, const ProgressListener& progress,
                const std::atomic<bool>& cancelled);

  // Calls task(0) to task(tasks - 1), each once, on the workers, which take
  // the next one when they finish one; `progress` hears how far they are.
  // False when `cancelled` became true and some tasks were not called.
  bool Run(int32_t tasks, const std::function<void(int32_t task)>& task, const ProgressListener& progress,
           const std::atomic<bool>& cancelled);

  int32_t Threads() const { return static_cast<int32_t>(threads_.size()); }

 private:
  struct Job;
  struct Shared;
  void Work(int32_t worker, int32_t processor);
  Progress ProgressOf(const Job& job) const;
  void Stop();

  std::unique_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
};

// A render on `threads` workers started for it alone.
Counts RenderCounts(const PointCounter& count, const View& view, ImageSize size, int32_t threads,
                    const ProgressListener& progress, const std::atomic<bool>& cancelled);

}  // namespace tessellum::preview
