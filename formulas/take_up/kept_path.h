// How a point's descent takes up the path of the caller's last descents:
// the path's levels, kept one by one, and for each a box of the plane every
// point of which takes, at that level and at every level above it, the step
// the path took there.  A point resumes below the deepest kept box that holds
// it.  Each formula brings its levels and the checks that certify a box for
// one of them (Apollo Circles' lemma C18, Sierpinski's Triangle's S12); the
// chain of boxes, the search for the deepest one that holds a point, the end
// box, and keeping the path and its boxes in step with each descent are
// written here once.
//
// What a formula promises of its levels (for Apollo Circles, lemmas C2 and
// C6; for Sierpinski's Triangle, S1): the record of level 0 depends on no
// point; the record of level i + 1 is a fixed function of the record of
// level i and the step taken there; and a point's tests at a level depend on
// that record, the point and, only through equality or ordered comparisons
// with the limit, on its count.  The count a point has on entering a level is
// the record's depth, and a step g adds g to it.
//
// K1 (the chain of boxes).  Write B_i for the box of level i and R_i for
// the record of level i that the path keeps (in the window or a
// checkpoint).  Say B_i holds the point p, with i < boxed.  Then p's descent
// passes levels 0 .. i as the kept path does, entering at each the level
// that the next record holds, and comes to level i + 1 with the count
// R_{i + 1}.depth, its tests at the levels above having answered as they did
// for the point that kept them.
//  1. A box is kept for level i only where the formula's checks show that
//     every point of it, at level i, by that level's own tests on the values
//     R_i keeps, takes the step the path took (the formula's lemma), and B_i
//     is that box's intersection with B_{i - 1}: the boxes nest.  By
//     induction over the levels: at level 0 every point has the path's
//     record; a point with the path's record of level j <= i, held by B_j,
//     takes the path's step there, so comes to the path's record of level
//     j + 1.  A box the window gives up stays true of its level: kept as
//     the box that brings a point to a checkpoint or to the window's first
//     level, it certifies levels 0 .. i as before.
//  2. The counts.  Along the way the count grows as the path's did, to
//     R_{i + 1}.depth.  Where a formula's level would end the descent at
//     the limit on the way (its limit tests compare the count with
//     maxIterations and end with maxIterations), the count a point gets is
//     maxIterations, and a descent that reaches level i + 1 with a depth
//     of maxIterations or more ends with maxIterations there too; so a
//     point taken up where the depth is at least maxIterations counts
//     maxIterations at once, and otherwise none of the limit tests above
//     ended its descent.
//  3. The end box.  A box kept as endBox for level L is one every point of
//     which, by level L's own tests, ends its descent there, inside the
//     level's circle or triangle (the formula's lemma).  A point that
//     B_{L - 1} holds comes to level L as (1) says; if endBox holds it
//     too, its count is L's depth, or maxIterations where that is smaller.
// Box and room are choices that only make taking up more or less frequent:
// what the formula's checks certify of a box is all the lemma rests on.  What
// a formula keeps beside the boxes for its own reasons (Apollo Circles' watch
// for a gap entered again) is its own to take up.
//
// What a thread keeps, whatever the depth (all of it in the thread's state,
// fixed at load: plugin/thread_state.h): a window of kLevels levels of the
// path with their boxes, which slides down the path as the boxes reach its
// first level, and up to kCheckpoints checkpoints above it, each the record
// of a level and the box that brings a point to it (the box of the level
// above).  A checkpoint is a level the window has slid past at a multiple
// of the checkpoints' stride; when they are all taken, every other one goes
// and the stride doubles, so a path of any depth keeps checkpoints spread
// over all of it.  A point that the window's boxes do not hold takes its
// descent up at the deepest checkpoint that holds it, which costs the
// levels it does not share with the path and at most the levels between two
// checkpoints besides (lemma K1 holds for a checkpoint's box as for the
// window's: they are one chain of nested boxes).
#pragma once

#include "strict_double.h"

#include <cstdint>

// The sanitizer build checks the path's invariants at every change; the
// others compile the conditions without evaluating them.
#if defined(TESSELLUM_CHECK_INVARIANTS)
#define TESSELLUM_INVARIANT(condition) ((condition) ? void(0) : __builtin_trap())
#else
#define TESSELLUM_INVARIANT(condition) static_cast<void>(sizeof(condition))
#endif

namespace tessellum::take_up {

// A point and a box over any number type, so that the tests can run the
// boxes' bounds on a small floating-point format (lemma K2); the formulas
// use them over doubles.
template <typename Number>
struct BasicPoint {
  Number x;
  Number y;
};
using Point = BasicPoint<double>;

// An axis-parallel box of the plane, its sides included.
template <typename Number>
struct BasicBox {
  Number xLow;
  Number xHigh;
  Number yLow;
  Number yHigh;
};
using Box = BasicBox<double>;

// Whether the box holds the point; a NaN coordinate is held by none.
inline bool Holds(const Box& box, Point p) {
  return box.xLow <= p.x && p.x <= box.xHigh && box.yLow <= p.y && p.y <= box.yHigh;
}

// A box is built only where its half-width is at least this many times the
// distance from the point before, in each coordinate, so only at the scales
// at which a host's points come one near the other: at every level but the
// deepest few in row, column or tile order, at the shallow ones alone in a
// random order, where a box deeper down would hold almost no later point.
// Fewer steps build boxes that a random order's next points seldom use,
// more leave row order walking the levels whose boxes would have spanned
// only a few pixels (bench/README.md has the runs that chose the factor).
inline constexpr double kStepsPerHalfWidth = 4.0;

// The path of a formula's levels.  The formula's `Levels` names its record,
// `Levels::Level`, which holds `depth` (the count on entering it) and
// `entered` (the step the path took there, 1 to 3), and provides
//   static constexpr int32_t kLevels;  the levels the window keeps, a power of two
//   static bool BuildBox(const Level&, Point p, Point last, Box&);
//   static bool BuildEndBox(const Level&, Point p, Point last, Box&);
//   static bool Follows(const Level& next, const Level& level);  // invariants
//   static bool EndsInside(const Level&, Point q);               // invariants
// The window holds the levels base .. kept - 1 of the path, at most kLevels
// of them, level i in the slot At(i): level i + 1 follows from level i by the
// step At(i).entered, for every base <= i < kept - 1.  It holds the boxes of
// the levels base .. boxed - 1 too (lemma K1), base <= boxed < kept, each
// inside the one before, the first inside baseArrival; baseArrival, where
// base > 0, is the box of level base - 1, which brings a point to level
// base.  The window slides down only past levels that have boxes, so that
// the next point that walks its levels can box them; until then a descent
// computes the levels below it without keeping them.
// checkpoints[0 .. checkpointCount) are levels 0 < level < base, the
// shallowest first, each with its record and the box that brings a point to
// it, each box inside the one before and baseArrival inside the last.  Where
// endLevel is not 0, endBox holds only points that end at level endLevel,
// base <= endLevel < kept.  Changed only by the methods below, each of which
// keeps these invariants.
template <typename Levels>
struct KeptPath {
  using Level = typename Levels::Level;
  static constexpr int32_t kLevels = Levels::kLevels;
  static_assert(kLevels > 0 && (kLevels & (kLevels - 1)) == 0, "a window's slots are its levels modulo kLevels");
  // Enough to keep checkpoints no further apart than a thirty-second of the
  // path's depth, for some 23 KiB of Apollo Circles' records.
  static constexpr int32_t kCheckpoints = 64;
  static constexpr int32_t kFirstCheckpointStride = kLevels / 16;

  struct Checkpoint {
    int32_t level;
    Box arrival;
    Level record;
  };

  int32_t base;
  int32_t kept;
  int32_t boxed;
  int32_t endLevel;
  int32_t checkpointCount;
  int32_t checkpointStride;
  // The point of the last descent, which decides whether a box is worth
  // building.
  Point lastPoint;
  Box endBox;
  Box baseArrival;
  Level levels[kLevels];
  Box boxes[kLevels];
  Checkpoint checkpoints[kCheckpoints];

  // Nothing kept.
  void Drop() {
    base = 0;
    kept = 0;
    boxed = 0;
    endLevel = 0;
    checkpointCount = 0;
    checkpointStride = kFirstCheckpointStride;
  }

  // The window's record of level `index`, base <= index < base + kLevels.
  Level& At(int32_t index) { return levels[index & (kLevels - 1)]; }
  const Level& At(int32_t index) const { return levels[index & (kLevels - 1)]; }
  // The record of a level the path keeps, in the window or at a checkpoint.
  const Level& KeptRecord(int32_t level) const {
    return level >= base ? At(level) : checkpoints[CheckpointOf(level)].record;
  }
  // The box of level `index`, base <= index < boxed.
  const Box& BoxOf(int32_t index) const { return boxes[index & (kLevels - 1)]; }

  // The level at which the point's descent takes up (lemma K1): below the
  // deepest box of the window that holds it, at the window's first level
  // where baseArrival does, else at the deepest checkpoint that holds it, or
  // 0 where none does.  The window's deepest box first, which in most orders
  // of a view's points holds the next point too; the boxes nest, so the rest
  // is a binary search.
  int32_t TakeUpLevel(Point p) const {
    if (boxed > base) {
      if (Holds(BoxOf(boxed - 1), p)) return boxed;
      int32_t held = base;  // the boxes of levels base .. held - 1 hold the point, that of `below` not
      int32_t below = boxed - 1;
      while (held < below) {
        const int32_t middle = held + (below - held) / 2;
        if (Holds(BoxOf(middle), p)) {
          held = middle + 1;
        } else {
          below = middle;
        }
      }
      if (held > base) return held;
    }
    if (base == 0) return 0;
    return TakeUpLevelAboveWindow(p);
  }

  // TakeUpLevel, with the window moved to the level found where it lies
  // above the window: the path then ends at that checkpoint's level, or is
  // dropped where the point takes up at the top, and the point's descent
  // keeps its levels below.
  int32_t TakeUp(Point p) {
    const int32_t level = TakeUpLevel(p);
    if (level < base) MoveWindowTo(level);
    return level;
  }

  // Whether the point, taken up at level `takeUp`, lies in the end box of
  // that level, and so ends there (lemma K1 (3)).
  bool EndsInEndBox(int32_t takeUp, Point p) const { return endLevel == takeUp && Holds(endBox, p); }

  // Whether a point taken up at `takeUp` < boxed, whose predecessor was
  // `last`, would rebuild the boxes it was not held by: where it lies within
  // the width of the box that failed to hold it, as in row, column or tile
  // order, where the points drift out of boxes built about their
  // predecessors; not in a random order, where boxes deep down are built
  // seldom and hold more of the later points if kept.
  bool WouldRebuildBoxesBelow(int32_t takeUp, Point p, Point last) const {
    const Box& failed = BoxOf(takeUp);
    return AbsoluteValue(p.x - last.x) * (2.0 * kStepsPerHalfWidth) <= failed.xHigh - failed.xLow &&
           AbsoluteValue(p.y - last.y) * (2.0 * kStepsPerHalfWidth) <= failed.yHigh - failed.yLow;
  }

  // The boxes from `level` on dropped: they describe a point that may lie far
  // from the next ones.
  void DropBoxesFrom(int32_t level) {
    TESSELLUM_INVARIANT(base <= level && level <= boxed);
    boxed = level;
  }

  // The path's first level, which open(Level&) writes; nothing below it.
  template <typename Open>
  void Start(Open open) {
    Drop();
    open(At(0));
    kept = 1;
  }

  // The point's descent, at level `index` of the window, has taken the step
  // `step`, which the path did not take there (or the path ends there): the
  // path goes on with the level that open(Level& next, const Level& level)
  // writes, the boxes and the end box of the levels it replaces dropped.
  // Where the window is full, it slides one level down first, if its first
  // level has a box; if not, the path ends at `index`, and Branch answers
  // false: the descent goes on without keeping its levels.
  template <typename Open>
  bool Branch(int32_t index, int32_t step, Open open) {
    At(index).entered = step;
    if (boxed > index) boxed = index;
    if (endLevel > index) endLevel = 0;
    if (index + 1 - base == kLevels) {
      if (base == boxed) return false;
      Slide();
    }
    kept = index + 2;
    open(At(index + 1), At(index));
    CheckInvariants(index);
    return true;
  }

  // Whether the descent at level `index` that took `step` goes on in the
  // next kept level.
  bool KeepsNext(int32_t index, int32_t step) const { return index + 1 < kept && At(index).entered == step; }

  // The box of level `boxed`, which p has just walked through, where it is
  // found and would hold `last` too; the boxes above must then hold `last`
  // already, which is the cheap test.
  void ExtendBoxes(Point p, Point last) {
    const int32_t level = boxed;
    const bool first = level == 0;
    const Box& above = level > base ? BoxOf(level - 1) : baseArrival;
    if (!first && !Holds(above, last)) return;
    Box box;
    if (!Levels::BuildBox(At(level), p, last, box)) return;
    boxes[level & (kLevels - 1)] = first ? box : Intersection(above, box);
    boxed = level + 1;
    CheckInvariants(level);
  }

  // The end box of level `level`, at which p, which the boxes of every level
  // above hold, has just ended its descent.  Level 0 has no box above it: no
  // point is taken up below level 0.
  void KeepEndBox(int32_t level, Point p, Point last) {
    if (level == 0) return;
    Box box;
    if (!Levels::BuildEndBox(At(level), p, last, box)) return;
    endBox = box;
    endLevel = level;
    CheckInvariants(level);
  }

 private:
  // TakeUpLevel where the window's boxes do not hold the point: at the
  // window's first level where baseArrival holds it, else at the deepest
  // checkpoint that does, or 0.  Only a point that leaves the window's
  // boxes, below a path deeper than the window, comes here.  This and
  // MoveWindowTo are inline although rare: a call from the take-up makes
  // i686 code keep the point's coordinates in memory across it (the SSE
  // registers are the caller's to save), on every point taken up.
  int32_t TakeUpLevelAboveWindow(Point p) const {
    if (Holds(baseArrival, p)) return base;
    int32_t held = 0;  // checkpoints[0 .. held) hold the point, checkpoints[below] not
    int32_t below = checkpointCount;
    while (held < below) {
      const int32_t middle = (held + below) / 2;
      if (Holds(checkpoints[middle].arrival, p)) {
        held = middle + 1;
      } else {
        below = middle;
      }
    }
    return held > 0 ? checkpoints[held - 1].level : 0;
  }

  // The window moved up to `level`, above it: the path ends at the
  // checkpoint of `level`, or is dropped where `level` is 0.
  void MoveWindowTo(int32_t level) {
    if (level == 0) {
      Drop();
      return;
    }
    const int32_t index = CheckpointOf(level);
    At(level) = checkpoints[index].record;
    baseArrival = checkpoints[index].arrival;
    base = level;
    kept = level + 1;
    boxed = level;
    endLevel = 0;
    checkpointCount = index;
    CheckInvariants(level);
  }

  static Box Intersection(const Box& first, const Box& second) {
    return Box{first.xLow > second.xLow ? first.xLow : second.xLow,
               first.xHigh < second.xHigh ? first.xHigh : second.xHigh,
               first.yLow > second.yLow ? first.yLow : second.yLow,
               first.yHigh < second.yHigh ? first.yHigh : second.yHigh};
  }

  // The index of the checkpoint of `level`, which one of them has.
  int32_t CheckpointOf(int32_t level) const {
    int32_t index = checkpointCount - 1;
    while (checkpoints[index].level != level) --index;
    return index;
  }

  static bool Inside(const Box& inner, const Box& outer) {
    return inner.xLow >= outer.xLow && inner.xHigh <= outer.xHigh && inner.yLow >= outer.yLow &&
           inner.yHigh <= outer.yHigh;
  }

  // The window's first level, which has a box, given up to make room for
  // the level after its last: kept as a checkpoint where it lies at a
  // multiple of the stride, and its box bringing a point to the window's new
  // first level.
  [[gnu::noinline]] void Slide() {
    if (base > 0 && base % checkpointStride == 0) KeepCheckpoint();
    baseArrival = BoxOf(base);
    ++base;
    if (endLevel != 0 && endLevel < base) endLevel = 0;
  }

  // The window's first level, base, as the deepest checkpoint; where all are
  // taken, every other one is given up first and the stride doubled.
  void KeepCheckpoint() {
    while (checkpointCount == kCheckpoints) {
      checkpointStride *= 2;
      int32_t left = 0;
      for (int32_t i = 0; i < checkpointCount; ++i) {
        if (checkpoints[i].level % checkpointStride == 0) checkpoints[left++] = checkpoints[i];
      }
      checkpointCount = left;
    }
    if (base % checkpointStride != 0) return;
    checkpoints[checkpointCount++] = Checkpoint{base, baseArrival, At(base)};
  }

  // The invariants above, of the counts, of the end box and of the entries a
  // change touched (level `level` and the one after it, box `level`, the
  // last checkpoint): each change keeps them for the rest.
  void CheckInvariants(int32_t level) const {
    TESSELLUM_INVARIANT(0 <= base && base <= boxed && boxed < kept && kept - base <= kLevels);
    TESSELLUM_INVARIANT(endLevel == 0 || (base <= endLevel && endLevel < kept));
    TESSELLUM_INVARIANT(0 <= checkpointCount && checkpointCount <= kCheckpoints);
    if (checkpointCount > 0) {
      const Checkpoint& last = checkpoints[checkpointCount - 1];
      TESSELLUM_INVARIANT(0 < last.level && last.level < base && Inside(baseArrival, last.arrival));
      TESSELLUM_INVARIANT(checkpointCount == 1 || (checkpoints[checkpointCount - 2].level < last.level &&
                                                   Inside(last.arrival, checkpoints[checkpointCount - 2].arrival)));
    }
    if (endLevel != 0) {
      const Level& end = At(endLevel);
      TESSELLUM_INVARIANT(Levels::EndsInside(end, Point{endBox.xLow, endBox.yLow}) &&
                          Levels::EndsInside(end, Point{endBox.xHigh, endBox.yLow}) &&
                          Levels::EndsInside(end, Point{endBox.xLow, endBox.yHigh}) &&
                          Levels::EndsInside(end, Point{endBox.xHigh, endBox.yHigh}));
    }
    if (base <= level && level + 1 < kept) {
      const Level& next = At(level + 1);
      TESSELLUM_INVARIANT(At(level).entered >= 1 && At(level).entered <= 3 &&
                          next.depth == At(level).depth + At(level).entered && Levels::Follows(next, At(level)));
    }
    if (base <= level && level < boxed && level > 0) {
      TESSELLUM_INVARIANT(Inside(BoxOf(level), level > base ? BoxOf(level - 1) : baseArrival));
    }
  }
};

}  // namespace tessellum::take_up
