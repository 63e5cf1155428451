#include "render_counts.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <immintrin.h>

#include "processors.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace tessellum::preview {

namespace {

// A lock with one condition to wait for under it.  On Windows the system's own
// are used: under Wine they wake many waiting threads sooner than the C++
// runtime's.
#if defined(_WIN32)
class Monitor {
 public:
  void Lock() { AcquireSRWLockExclusive(&lock_); }
  void Unlock() { ReleaseSRWLockExclusive(&lock_); }
  // With the lock held: releases it until woken, perhaps spuriously, or until
  // about `milliseconds` have passed, and takes it again.
  void Wait(uint32_t milliseconds) { SleepConditionVariableSRW(&condition_, &lock_, milliseconds, 0); }
  void WakeAll() { WakeAllConditionVariable(&condition_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};
#else
class Monitor {
 public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  void Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    condition_.wait_for(lock, std::chrono::milliseconds(milliseconds));
    lock.release();
  }
  void WakeAll() { condition_.notify_all(); }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
};
#endif

class Locked {
 public:
  explicit Locked(Monitor& monitor) : monitor_(monitor) { monitor_.Lock(); }
  ~Locked() { monitor_.Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Monitor& monitor_;
};

constexpr uint32_t kForever = 0xFFFFFFFF;  // INFINITE on Windows
constexpr uint32_t kProgressInterval = 100;

// A render's tasks per worker when its rows are too few to be tasks: enough
// that workers finishing at different times still share the last points.
constexpr int32_t kTasksPerWorker = 16;

// The order in which a render's tasks compute the parts of its picture: by
// halves, then quarters, eighths and so on (the parts' numbers with their
// bits reversed, those beyond the picture left out), so that however many
// tasks are done they lie spread evenly over the picture, the first 2^k of
// them one in every tasks / 2^k parts.  The share of tasks done is then a
// fair sample of the work done, however the cost gathers in some rows, and an
// estimate of the time left from it settles early instead of swinging as the
// rows grow dearer or cheaper.
std::vector<int32_t> SpreadOrder(int32_t tasks) {
  int bits = 0;
  while ((int64_t{1} << bits) < tasks) ++bits;
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(tasks));
  for (uint32_t i = 0; i < (uint32_t{1} << bits); ++i) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < bits; ++bit) reversed |= ((i >> bit) & 1u) << (bits - 1 - bit);
    if (reversed < static_cast<uint32_t>(tasks)) order.push_back(static_cast<int32_t>(reversed));
  }
  return order;
}

// How long an idle worker watches for the next job before it sleeps.  When
// many sleeping workers are woken at once, some are put on a processor that
// another already runs on and begin only at the scheduler's next tick; a
// worker that is still watching begins at once.  Long enough to span the
// moment between the workers being ready and the renderer posting its job.
constexpr std::chrono::milliseconds kWatchTime{20};

// Returns when `number` is no longer `last`, when `stopping` is set or after
// kWatchTime, giving the processor to any other thread that wants it.
void WatchForChange(const std::atomic<uint32_t>& number, uint32_t last, const std::atomic<bool>& stopping) {
  const auto until = std::chrono::steady_clock::now() + kWatchTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (number.load() != last || stopping.load()) return;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::yield();
  }
}

// The steady clock's ticks, kept in atomics.
int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

double Seconds(int64_t ticks) {
  return std::chrono::duration<double>(std::chrono::steady_clock::duration(ticks)).count();
}

// A worker's taskStarted between its tasks.
constexpr int64_t kIdle = -1;

}  // namespace

struct RenderWorkers::Job {
  const std::function<void(int32_t)>& task;
  int32_t tasks;
  const std::atomic<bool>& cancelled;
  std::atomic<int32_t> nextTask{0};
  std::atomic<int32_t> tasksDone{0};
  // The clock ticks the tasks done took, added up.
  std::atomic<int64_t> doneTicks{0};
  // Under the monitor: the workers holding the job, which lives on the stack
  // of Run until none does.
  int32_t holders = 0;
};

// Everything under the monitor, which wakes the workers when a job is posted
// or they are to stop, and Render when a worker lets go of the job.
struct RenderWorkers::Shared {
  Monitor monitor;
  int32_t started = 0;  // workers that have begun and will next look for work
  Job* job = nullptr;   // the render in progress; null between renders
  // Written under the monitor, also read by workers watching without it.
  std::atomic<uint32_t> jobNumber{0};
  std::atomic<bool> stopping{false};
  // When each worker began its task in progress, in clock ticks; kIdle
  // between tasks.
  std::unique_ptr<std::atomic<int64_t>[]> taskStarted;
};

RenderWorkers::RenderWorkers(int32_t threads) : shared_(std::make_unique<Shared>()) {
  const int32_t count = std::max(threads, 1);
  const std::vector<int32_t> processors = ProcessorsForThreads(count);
  shared_->taskStarted = std::make_unique<std::atomic<int64_t>[]>(static_cast<size_t>(count));
  for (int32_t worker = 0; worker < count; ++worker) shared_->taskStarted[static_cast<size_t>(worker)] = kIdle;
  threads_.reserve(static_cast<size_t>(count));
  try {
    for (int32_t worker = 0; worker < count; ++worker) {
      const int32_t processor = processors[static_cast<size_t>(worker)];
      threads_.emplace_back([this, worker, processor] { Work(worker, processor); });
    }
  } catch (const std::system_error& refused) {
    const size_t started = threads_.size();
    Stop();
    throw std::system_error(refused.code(), "the system started " + std::to_string(started) + " of " +
                                                std::to_string(count) + " threads");
  }
  const Locked locked(shared_->monitor);
  while (shared_->started < count) shared_->monitor.Wait(kForever);
}

RenderWorkers::~RenderWorkers() { Stop(); }

void RenderWorkers::Stop() {
  {
    const Locked locked(shared_->monitor);
    shared_->stopping = true;
  }
  shared_->monitor.WakeAll();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void RenderWorkers::Work(int32_t worker, int32_t processor) {
  KeepOnProcessor(processor);
  Shared& shared = *shared_;
  std::atomic<int64_t>& taskStarted = shared.taskStarted[static_cast<size_t>(worker)];
  const Locked locked(shared.monitor);
  ++shared.started;
  shared.monitor.WakeAll();
  uint32_t lastJob = 0;
  for (;;) {
    shared.monitor.Unlock();
    WatchForChange(shared.jobNumber, lastJob, shared.stopping);
    shared.monitor.Lock();
    while (!shared.stopping && shared.jobNumber == lastJob) shared.monitor.Wait(kForever);
    if (shared.stopping) return;
    lastJob = shared.jobNumber;
    // A worker that wakes after the render is over finds no job to join.
    Job* const job = shared.job;
    if (job == nullptr) continue;
    ++job->holders;
    shared.monitor.Unlock();

    for (;;) {
      if (job->cancelled.load()) break;
      const int32_t task = job->nextTask.fetch_add(1);
      if (task >= job->tasks) break;
      const int64_t started = Now();
      taskStarted.store(started);
      job->task(task);
      job->doneTicks.fetch_add(Now() - started);
      job->tasksDone.fetch_add(1);
      taskStarted.store(kIdle);
    }

    shared.monitor.Lock();
    if (--job->holders == 0) shared.monitor.WakeAll();
  }
}

bool RenderWorkers::Run(int32_t tasks, const std::function<void(int32_t)>& task, const ProgressListener& progress,
                        const std::atomic<bool>& cancelled) {
  Job job{task, tasks, cancelled};
  Shared& shared = *shared_;
  {
    const Locked locked(shared.monitor);
    shared.job = &job;
    ++shared.jobNumber;
    shared.monitor.WakeAll();
    // Over when no worker holds the job and every task is done or the job is
    // cancelled; a worker that has not woken by then finds no job.
    for (;;) {
      shared.monitor.Wait(kProgressInterval);
      if (job.holders == 0 && (job.tasksDone.load() == tasks || cancelled.load())) break;
      shared.monitor.Unlock();
      if (!cancelled.load()) progress(ProgressOf(job));
      shared.monitor.Lock();
    }
    shared.job = nullptr;
  }
  if (job.tasksDone.load() != tasks) return false;
  progress(ProgressOf(job));
  return true;
}

Progress RenderWorkers::ProgressOf(const Job& job) const {
  Progress progress;
  progress.total = job.tasks;
  progress.workers = Threads();
  // Read while the workers go on: a task that ends meanwhile may count as
  // done and as running, or miss its time, which moves an estimate by about
  // a task's worth.
  progress.doneSeconds = Seconds(job.doneTicks.load());
  progress.done = job.tasksDone.load();
  const int64_t now = Now();
  for (int32_t worker = 0; worker < Threads(); ++worker) {
    const int64_t started = shared_->taskStarted[static_cast<size_t>(worker)].load();
    if (started != kIdle) progress.runningSeconds.push_back(Seconds(now - started));
  }
  return progress;
}

Counts RenderWorkers::Render(const PointCounter& count, const View& view, ImageSize size,
                             const ProgressListener& progress, const std::atomic<bool>& cancelled) {
  Counts counts(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  // Tasks of whole rows where there are rows enough to share, down to single
  // points for a picture of a few rows, so that every worker has points to
  // compute, however few the rows.
  const int32_t points = size.width * size.height;
  const int32_t pointsPerTask = std::clamp(points / (Threads() * kTasksPerWorker), 1, size.width);
  const int32_t tasks = (points - 1) / pointsPerTask + 1;
  const std::vector<int32_t> order = SpreadOrder(tasks);
  const std::function<void(int32_t)> task = [&count, &view, size, &counts, &cancelled, points, pointsPerTask,
                                             &order](int32_t task) {
    const int32_t first = order[static_cast<size_t>(task)] * pointsPerTask;
    const int32_t end = std::min(points, first + pointsPerTask);
    // The task's points row by row: its end of one row, then the next from
    // its start.
    for (int32_t row = first / size.width, column = first % size.width; row * size.width + column < end;
         ++row, column = 0) {
      int32_t* out = counts.data() + static_cast<size_t>(row) * static_cast<size_t>(size.width);
      const int32_t stop = std::min(size.width, end - row * size.width);
      for (; column < stop; ++column) {
        if (cancelled.load(std::memory_order_relaxed)) return;
        const PlanePoint centre = PixelCentre(view, size, column, row);
        out[column] = count(centre.x, centre.y);
      }
    }
  };
  if (!Run(tasks, task, progress, cancelled)) return {};
  return counts;
}

Counts RenderCounts(const PointCounter& count, const View& view, ImageSize size, int32_t threads,
                    const ProgressListener& progress, const std::atomic<bool>& cancelled) {
  RenderWorkers workers(std::min(threads, size.width * size.height));
  return workers.Render(count, view, size, progress, cancelled);
}

}  // namespace tessellum::preview
