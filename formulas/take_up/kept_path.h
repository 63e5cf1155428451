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
// K1 (the chain of boxes).  Say boxes[i] holds the point p, with i < boxed.
// Then p's descent passes levels 0 .. i as the kept path does, entering at
// each the level that the next record holds, and comes to level i + 1 with
// the count levels[i + 1].depth, its tests at the levels above having
// answered as they did for the point that kept them.
//  1. A box is kept for level i only where the formula's checks show that
//     every point of it, at level i, by that level's own tests on the values
//     its record keeps, takes the step the path took (the formula's lemma),
//     and boxes[i] is that box's intersection with boxes[i - 1]: the boxes
//     nest.  By induction over the levels: at level 0 every point has the
//     path's record; a point with the path's record of level j <= i, held by
//     boxes[j], takes the path's step there, so comes to the path's record of
//     level j + 1.
//  2. The counts.  Along the way the count grows as the path's did, to
//     levels[i + 1].depth.  Where a formula's level would end the descent at
//     the limit on the way (its limit tests compare the count with
//     maxIterations and end with maxIterations), the count a point gets is
//     maxIterations, and a descent that reaches levels[i + 1] with a depth
//     of maxIterations or more ends with maxIterations there too; so a
//     point taken up where the depth is at least maxIterations counts
//     maxIterations at once, and otherwise none of the limit tests above
//     ended its descent.
//  3. The end box.  A box kept as endBox for level L is one every point of
//     which, by level L's own tests, ends its descent there, inside the
//     level's circle or triangle (the formula's lemma).  A point that
//     boxes[L - 1] holds comes to level L as (1) says; if endBox holds it
//     too, its count is L's depth, or maxIterations where that is smaller.
// Box and room are choices that only make taking up more or less frequent:
// what the formula's checks certify of a box is all the lemma rests on.  What
// a formula keeps beside the boxes for its own reasons (Apollo Circles' watch
// for a gap entered again) is its own to take up.
//
// What a thread keeps: kLevels records and kLevels boxes of a formula, in
// the thread's state, fixed at load (plugin/thread_state.h); deeper levels
// are computed in one spare record, and neither kept nor taken up.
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
//   static constexpr int32_t kLevels;  the levels a path keeps
//   static bool BuildBox(const Level&, Point p, Point last, Box&);
//   static bool BuildEndBox(const Level&, Point p, Point last, Box&);
//   static bool Follows(const Level& next, const Level& level);  // invariants
//   static bool EndsInside(const Level&, Point q);               // invariants
// levels[0 .. kept) hold the path: levels[i + 1] follows from levels[i] by
// the step levels[i].entered, for every i + 1 < kept.  Levels deeper than the
// path keeps are computed in the spare record levels[kLevels], which no point
// reads back.  boxes[0 .. boxed) are the boxes of the first levels (lemma
// K1), boxed < kept, each inside the one before; where endLevel is not 0,
// endBox holds only points that end at level endLevel, 0 < endLevel < kept.
// Changed only by the methods below, each of which keeps these invariants.
template <typename Levels>
struct KeptPath {
  using Level = typename Levels::Level;
  static constexpr int32_t kLevels = Levels::kLevels;

  int32_t kept;
  int32_t boxed;
  int32_t endLevel;
  // The point of the last descent, which decides whether a box is worth
  // building.
  Point lastPoint;
  Box endBox;
  Level levels[kLevels + 1];
  Box boxes[kLevels];

  // Nothing kept.
  void Drop() {
    kept = 0;
    boxed = 0;
    endLevel = 0;
  }

  // The record of level `index`: its own below kLevels, the spare one from
  // there on.
  Level& At(int32_t index) { return levels[index < kLevels ? index : kLevels]; }

  // The level below the deepest box that holds the point, where its descent
  // takes up (lemma K1), or 0 where none holds it.  The deepest first,
  // which in most orders of a view's points holds the next point too; the
  // boxes nest, so the rest is a binary search.
  int32_t TakeUpLevel(Point p) const {
    int32_t below = boxed;
    if (below == 0 || Holds(boxes[below - 1], p)) return below;
    int32_t held = 0;  // boxes[0 .. held) hold the point, boxes[below - 1] not
    --below;
    while (held < below) {
      const int32_t middle = (held + below) / 2;
      if (Holds(boxes[middle], p)) {
        held = middle + 1;
      } else {
        below = middle;
      }
    }
    return held;
  }

  // Whether the point, taken up at level `takeUp`, lies in the end box of
  // that level, and so ends there (lemma K1 (3)).
  bool EndsInEndBox(int32_t takeUp, Point p) const { return endLevel == takeUp && Holds(endBox, p); }

  // Whether a point taken up at `takeUp`, whose predecessor was `last`,
  // would rebuild the boxes it was not held by: where it lies within the
  // width of the box that failed to hold it, as in row, column or tile
  // order, where the points drift out of boxes built about their
  // predecessors; not in a random order, where boxes deep down are built
  // seldom and hold more of the later points if kept.
  bool WouldRebuildBoxesBelow(int32_t takeUp, Point p, Point last) const {
    const Box& failed = boxes[takeUp];
    return AbsoluteValue(p.x - last.x) * (2.0 * kStepsPerHalfWidth) <= failed.xHigh - failed.xLow &&
           AbsoluteValue(p.y - last.y) * (2.0 * kStepsPerHalfWidth) <= failed.yHigh - failed.yLow;
  }

  // The boxes from `level` on dropped: they describe a point that may lie far
  // from the next ones.
  void DropBoxesFrom(int32_t level) {
    TESSELLUM_INVARIANT(level <= boxed);
    boxed = level;
  }

  // The path's first level, which open(Level&) writes; nothing below it.
  template <typename Open>
  void Start(Open open) {
    Drop();
    open(levels[0]);
    kept = 1;
  }

  // The point's descent, at level `index`, has taken the step `step`, which
  // the path did not take there (or the path ends there): the path goes on
  // with the level that open(Level& next, const Level& level) writes, the
  // boxes and the end box of the levels it replaces dropped.
  template <typename Open>
  void Branch(int32_t index, int32_t step, Open open) {
    if (index < kLevels) {
      levels[index].entered = step;
      if (boxed > index) boxed = index;
      if (endLevel > index) endLevel = 0;
      if (index + 1 < kLevels) kept = index + 2;
    }
    open(At(index + 1), At(index));
    CheckInvariants(index);
  }

  // Whether the descent at level `index` that took `step` goes on in the
  // next kept level.
  bool KeepsNext(int32_t index, int32_t step) const { return index + 1 < kept && levels[index].entered == step; }

  // The box of level `boxed`, which p has just walked through, where it is
  // found and would hold `last` too; the boxes above must then hold `last`
  // already, which is the cheap test.
  void ExtendBoxes(Point p, Point last) {
    const int32_t level = boxed;
    if (level > 0 && !Holds(boxes[level - 1], last)) return;
    Box box;
    if (!Levels::BuildBox(levels[level], p, last, box)) return;
    boxes[level] = level > 0 ? Intersection(boxes[level - 1], box) : box;
    boxed = level + 1;
    CheckInvariants(level);
  }

  // The end box of level `level`, at which p, which the boxes of every level
  // above hold, has just ended its descent.  Level 0 has no box above it: no
  // point is taken up below level 0.
  void KeepEndBox(int32_t level, Point p, Point last) {
    if (level == 0) return;
    Box box;
    if (!Levels::BuildEndBox(levels[level], p, last, box)) return;
    endBox = box;
    endLevel = level;
    CheckInvariants(level);
  }

 private:
  static Box Intersection(const Box& first, const Box& second) {
    return Box{first.xLow > second.xLow ? first.xLow : second.xLow,
               first.xHigh < second.xHigh ? first.xHigh : second.xHigh,
               first.yLow > second.yLow ? first.yLow : second.yLow,
               first.yHigh < second.yHigh ? first.yHigh : second.yHigh};
  }

  // The invariants above, of the counts, of the end box and of the entries a
  // change touched (level `level` and the one after it, box `level`): each
  // change keeps them for the rest.
  void CheckInvariants(int32_t level) const {
    TESSELLUM_INVARIANT(0 <= boxed && boxed < kept && kept <= kLevels);
    TESSELLUM_INVARIANT(endLevel == 0 || endLevel < kept);
    if (endLevel != 0) {
      const Level& end = levels[endLevel];
      TESSELLUM_INVARIANT(Levels::EndsInside(end, Point{endBox.xLow, endBox.yLow}) &&
                          Levels::EndsInside(end, Point{endBox.xHigh, endBox.yLow}) &&
                          Levels::EndsInside(end, Point{endBox.xLow, endBox.yHigh}) &&
                          Levels::EndsInside(end, Point{endBox.xHigh, endBox.yHigh}));
    }
    if (level + 1 < kept) {
      const Level& next = levels[level + 1];
      TESSELLUM_INVARIANT(levels[level].entered >= 1 && levels[level].entered <= 3 &&
                          next.depth == levels[level].depth + levels[level].entered &&
                          Levels::Follows(next, levels[level]));
    }
    if (level > 0 && level < boxed) {
      TESSELLUM_INVARIANT(boxes[level].xLow >= boxes[level - 1].xLow && boxes[level].xHigh <= boxes[level - 1].xHigh &&
                          boxes[level].yLow >= boxes[level - 1].yLow && boxes[level].yHigh <= boxes[level - 1].yHigh);
    }
  }
};

}  // namespace tessellum::take_up
