// The kept path's own bookkeeping (take_up/kept_path.h), on a formula made
// for it: a chain of levels, level i entered with count i, a point (x, y)
// ending inside level i where x >= 1 / (i + 1).  Its boxes hold the points
// that pass a level, exactly, so that nothing but the path's bookkeeping
// (the window sliding down a path deeper than it, the checkpoints above it,
// their thinning, a take-up at one of them, a path dropped) decides a count,
// and a window of 16 levels makes a path of a few thousand levels slide and
// thin its checkpoints many times.  Every count is compared with the one the
// formula's arithmetic gives directly.
#include "take_up/kept_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tessellum::take_up {
namespace {

constexpr double kFar = std::numeric_limits<double>::max();

// Where level `index` ends a point: x at or beyond it.
double Rim(int32_t index) { return 1.0 / (index + 1.0); }

struct ChainLevels {
  struct Level {
    int32_t depth;
    int32_t entered;
    int32_t index;
  };
  static constexpr int32_t kLevels = 16;
  // The points that pass the level, all of them.
  static bool BuildBox(const Level& level, Point p, Point, Box& box) {
    if (!(p.x < Rim(level.index))) return false;
    box = Box{-kFar, std::nextafter(Rim(level.index), -kFar), -1.0, 1.0};
    return true;
  }
  // The points that end at the level, all of them.
  static bool BuildEndBox(const Level& level, Point p, Point, Box& box) {
    if (!EndsInside(level, p)) return false;
    box = Box{Rim(level.index), kFar, -1.0, 1.0};
    return true;
  }
  static bool Follows(const Level& next, const Level& level) { return next.index == level.index + 1; }
  static bool EndsInside(const Level& level, Point q) { return q.x >= Rim(level.index); }
};

using Path = KeptPath<ChainLevels>;
using Level = ChainLevels::Level;

// The count as the formula's arithmetic gives it: the first level that the
// point ends inside, or the limit where it comes first.
int32_t CountDirectly(double x, int32_t limit) {
  for (int32_t index = 0;; ++index) {
    if (x >= Rim(index)) return index;
    if (index == limit) return limit;
  }
}

// A count with the kept path, taken up and kept as a formula's descent does.
int32_t CountWithPath(Path& path, double x, int32_t limit) {
  const Point p{x, 0.0};
  const Point last = path.lastPoint;
  path.lastPoint = p;
  int32_t index = 0;
  bool buildsBoxes = false;
  if (path.kept > 0) {
    const int32_t takeUp = path.TakeUp(p);
    buildsBoxes = takeUp == path.boxed;
    if (!buildsBoxes && path.WouldRebuildBoxesBelow(takeUp, p, last)) {
      path.DropBoxesFrom(takeUp);
      buildsBoxes = true;
    }
    if (takeUp > 0) {
      const int32_t depth = path.At(takeUp).depth;
      if (depth >= limit) return limit;
      if (path.EndsInEndBox(takeUp, p)) return depth;
      index = takeUp;
    }
  }
  if (path.kept == 0) path.Start([](Level& first) { first = Level{0, 0, 0}; });
  for (;;) {
    const Level& level = path.At(index);
    if (ChainLevels::EndsInside(level, p)) {
      if (buildsBoxes && index == path.boxed) path.KeepEndBox(index, p, last);
      return level.depth;
    }
    if (level.depth == limit) return limit;
    if (path.KeepsNext(index, 1)) {
      if (buildsBoxes && index == path.boxed) path.ExtendBoxes(p, last);
    } else if (!path.Branch(index, 1, [](Level& next, const Level& above) {
                 next = Level{above.depth + 1, 0, above.index + 1};
               })) {
      // Below a full window that cannot slide: the rest computed, not kept.
      for (int32_t depth = level.depth + 1;; ++depth) {
        if (x >= Rim(depth)) return depth;
        if (depth == limit) return limit;
      }
    }
    ++index;
  }
}

// Points ever deeper, then shallower ones that share only the path's first
// levels, then deep ones again among points that end at the top, each at
// limits above and below its depth, and a few at random: every count as the formula's, the window slid far
// down and the checkpoints thinned, points taken up at a checkpoint and at
// the top.
TEST(KeptPath, DeeperThanTheWindow) {
  const auto path = std::make_unique<Path>();
  path->Drop();
  std::vector<double> points;
  for (int32_t depth = 1; depth < 5000; depth += 7) points.push_back(1.0 / (depth + 0.5));
  for (int32_t depth = 3000; depth > 10; depth -= 113) points.push_back(1.0 / (depth + 0.5));
  for (int32_t depth = 4000; depth < 4100; ++depth) {
    points.push_back(1.0 / (depth + 0.5));
    if (depth % 25 == 0) points.push_back(1.5);  // inside level 0, held by no box
  }
  uint32_t random = 1;
  for (int i = 0; i < 300; ++i) {
    random = random * 1664525u + 1013904223u;
    points.push_back(1.0 / (1.5 + random % 6000));
  }
  int32_t deepestBase = 0, widestStride = 0, atCheckpoints = 0, atTheTop = 0;
  for (double x : points) {
    for (int32_t limit : {100000, 2500}) {
      const int32_t takeUp = path->kept > 0 ? path->TakeUpLevel(Point{x, 0.0}) : 0;
      atCheckpoints += takeUp > 0 && takeUp < path->base;
      atTheTop += takeUp == 0 && path->base > 0;
      ASSERT_EQ(CountWithPath(*path, x, limit), CountDirectly(x, limit)) << "x = " << x << ", limit " << limit;
      deepestBase = std::max(deepestBase, path->base);
      widestStride = std::max(widestStride, path->checkpointStride);
    }
  }
  // Guards against points that never reach what this test is for.
  EXPECT_GT(deepestBase, 4000);
  EXPECT_GT(widestStride, 4 * Path::kFirstCheckpointStride);
  EXPECT_GT(atCheckpoints, 20);
  EXPECT_GT(atTheTop, 0);
}

}  // namespace
}  // namespace tessellum::take_up
