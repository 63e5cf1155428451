#include "render_counts.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessellum::preview {

namespace {

// A host's threads compute in the processor's default state, which on 32-bit
// Windows includes 53-bit x87 precision.  The threads of this program's own C
// runtime start with 64-bit precision instead, which CalcPointFloat accepts
// but must switch for on every call; a worker starts as a host's thread would.
void StartAsAHostThread() {
#if defined(_WIN32) && defined(__i386__)
  const uint16_t hostDefault = 0x027F;  // 53 bits, to nearest, all masked
  __asm__ __volatile__("fldcw %0" : : "m"(hostDefault));
#endif
}

}  // namespace

Counts RenderCounts(const PointCounter& count, const View& view, ImageSize size, int32_t threads,
                                  const ProgressListener& progress, const std::atomic<bool>& cancelled) {
  Counts counts(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  std::atomic<int32_t> nextRow{0};
  std::mutex mutex;
  std::condition_variable allRowsDone;
  int32_t rowsDone = 0;

  const auto work = [&] {
    StartAsAHostThread();
    for (;;) {
      if (cancelled.load()) return;
      const int32_t row = nextRow.fetch_add(1);
      if (row >= size.height) return;
      int32_t* out = counts.data() + static_cast<size_t>(row) * static_cast<size_t>(size.width);
      for (int32_t column = 0; column < size.width; ++column) {
        const PlanePoint point = PixelCentre(view, size, column, row);
        out[column] = count(point.x, point.y);
      }
      bool last = false;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        last = ++rowsDone == size.height;
      }
      if (last) allRowsDone.notify_one();
    }
  };

  std::vector<std::thread> workers;
  const int32_t workerCount = std::min(threads, size.height);
  workers.reserve(static_cast<size_t>(workerCount));
  for (int32_t i = 0; i < workerCount; ++i) workers.emplace_back(work);

  {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      const bool finished =
          allRowsDone.wait_for(lock, std::chrono::milliseconds(100), [&] { return rowsDone == size.height; });
      if (cancelled.load()) break;
      const int32_t done = rowsDone;
      lock.unlock();
      progress(done, size.height);
      lock.lock();
      if (finished) break;
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (cancelled.load()) return {};
  return counts;
}

}  // namespace tessellum::preview
