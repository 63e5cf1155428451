// Computing the counts of every pixel on several threads.  The cost of a pixel
// varies by orders of magnitude across a picture (a point in a big circle ends
// at once, one next to a rim descends to the limit), so threads take rows one
// at a time from a shared counter instead of fixed shares.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "counts.h"
#include "view.h"

namespace tessellum::preview {

// The count of one point; called from several threads at once.
using PointCounter = std::function<int32_t(double x, double y)>;

// Told, on the calling thread, how many rows are complete, about ten times a
// second and once at the end.
using ProgressListener = std::function<void(int32_t rowsDone, int32_t rows)>;

// The counts of all pixels, row by row from the top, each row from the left,
// computed on `threads` threads at the centres that PixelCentre gives.  The
// result does not depend on the number of threads.  When `cancelled` becomes
// true the threads stop after their current row and the result is empty.
Counts RenderCounts(const PointCounter& count, const View& view, ImageSize size, int32_t threads,
                                  const ProgressListener& progress, const std::atomic<bool>& cancelled);

}  // namespace tessellum::preview
