// The last Apollo Circles descent of one caller, kept for the caller's next
// point: its path, level by level, and the boxes of the plane below which a
// point takes that path up (lemma C18); and the memo that holds it with the
// starting gap of the radii it descended from.  Fixed-size records with no
// pointers, which know nothing of threads: whoever owns a memo hands it to
// CalcApolloCircles and must not hand the same one to two calls at once.  A
// memo whose bytes are all zero knows nothing, and every state that the count
// leaves a memo in holds only values that computing them again would give
// (lemma C6), so a memo needs no reset when its caller, its radii or its limit
// change; only one that a call left half written (its thread killed in the
// middle of a point) must be emptied again (Forget, formulas.h).//
// C18 (a kept level's box).  Say path.boxes[i] holds the point p, with i <
// path.boxed.  Then p's descent passes levels 0 .. i as the kept path does,
// entering at each the gap that the next kept level holds, and comes to
// level i + 1 with the count path.levels[i + 1].depth, its tests at the
// levels above having answered as they did for the point that kept them.
//  1. What a level's tests compute is monotone in each coordinate of the point.
//     Rounding is monotone (a <= b gives fl(a) <= fl(b)), so fl(q - c) is
//     nondecreasing in q, fl(s e) is nondecreasing in s for a factor e >= 0
//     and nonincreasing for e <= 0, and fl(s - t) and fl(s + t) are monotone
//     in each operand.  So the cross product cu = fl(fl(fl(q.y - p1.y) e2x) -
//     fl(fl(q.x - p1.x) e2y)) of a gap triangle (apollo_level.h), whose edge
//     e2 = (e2x, e2y) does not depend on q, takes its least and its greatest
//     values over a box at two corners that the signs of e2x and e2y name,
//     and so does cw with e3; fl(fl(cv - cu) + cw) lies between the values
//     its bounds give it, taking cu and cw at their opposite ends; each
//     fl(v cv) lies between the values its v's bounds give it; and
//     fl(fl(dx^2) + fl(dy^2)) with dx = fl(c.x - q.x), dy = fl(c.y - q.y) is
//     least where q is the point of the box nearest to c in each coordinate.
//     (With every value finite, lemma C18 (3) below; the sign of a zero does
//     not matter, the tests being ordered comparisons with 0.)
//  2. A box is kept for level i (BuildBox) only where, over the whole box,
//     those bounds show the level's tests answering as they did for the point
//     that built it: outside the inner circle d; for each smaller gap the
//     level tried before the one it entered, one of the three sides' tests
//     failing throughout; for the one it entered, all three holding
//     throughout.  path.boxes[i] is that box's intersection with
//     path.boxes[i - 1], so boxes nest and hold, by induction over the
//     levels, the statement above: at level 0 every point has the start's
//     gap; at level j <= i a point with the kept gap j computes the kept
//     values (lemma C6) and answers the tests as the box's builder did, so
//     enters the kept gap j + 1.  The limit tests of those levels compare
//     maxIterations with 3, 4, ..., path.levels[i + 1].depth - 1 in turn (a
//     step of g adds g and tests g values, lemma C1), so where maxIterations
//     is below that depth (and above 3, or no descent starts) the count is
//     maxIterations, and else none of them ends the descent.  The watch for
//     a gap entered again answers for the gaps alone below its first chain
//     check, which no kept level reaches: it answered false at each level
//     above, since the kept descent went on, and its state at level i + 1 is
//     the one that those gaps, which the kept levels hold, leave it in.
//  3. Every value the box is built from, the level's tangency points, its
//     inner circle, the point, the point before and the box's corners, is
//     tested to be in bounds (kBoxCoordinateBound, kBoxLargestRadius), so
//     that every value the box's checks and estimates compute is finite
//     (proofs/apollo_circles/C18_box_checks.g): the monotone bounds of (1)
//     hold of finite values.
//  4. The end box.  A box kept as path.endBox for level L (BuildEndBox)
//     holds only points whose computed squared distance from the centre of
//     L's inner circle d is below d's squared radius: by (1) that distance is
//     greatest over the box at one of its corners, and IsInside holds at
//     each.  A point that boxes[L - 1] holds too comes to level L as (2)
//     says, the watch answering false there as it did for the point that
//     built the box and ended inside d; so its count is L's depth, or
//     maxIterations where that is smaller.
// Box and room are choices that only make taking up more or less frequent,
// and what (2) checks of a box is all the lemma rests on.
#pragma once

#include "strict_double.h"

#include <cstdint>

#include "apollo_level.h"

// The sanitizer build checks the path's invariants at every change; the
// others compile the conditions without evaluating them.
#if defined(TESSELLUM_CHECK_INVARIANTS)
#define TESSELLUM_INVARIANT(condition) ((condition) ? void(0) : __builtin_trap())
#else
#define TESSELLUM_INVARIANT(condition) static_cast<void>(sizeof(condition))
#endif

namespace tessellum::apollo {

// An axis-parallel box of the plane, its sides included.
struct Box {
  double xLow;
  double xHigh;
  double yLow;
  double yHigh;
};

// Whether the box holds the point; a NaN coordinate is held by none.
inline bool Holds(const Box& box, Point p) {
  return box.xLow <= p.x && p.x <= box.xHigh && box.yLow <= p.y && p.y <= box.yHigh;
}

// The box of kept level `level`, whose kept step the point p has just taken
// with the values the level holds, as lemma C18 (2) asks of it; false where
// none is found, or where it would not hold `last`, the point before p, too.
[[gnu::noinline]] bool BuildBox(const Level& level, Point p, Point last, Box& box);

// The box inside the inner circle of kept level `level`, built as BuildBox
// builds its box, where p has just been found inside that circle.
[[gnu::noinline]] bool BuildEndBox(const Level& level, Point p, Point last, Box& box);

// A box's half-width is 2^room for a room in [kNarrowestRoom, kWidestRoom]:
// a normal double, and small enough beside kBoxCoordinateBound that the
// corners stay finite (lemma C18 (3)).
inline constexpr int32_t kNarrowestRoom = -1022;
inline constexpr int32_t kWidestRoom = 60;

// A box is built only where its half-width is at least this many times the
// distance from the point before, in each coordinate, so only at the scales
// at which a host's points come one near the other: at every level but the
// deepest few in row, column or tile order, at the shallow ones alone in a
// random order, where a box deeper down would hold almost no later point.
// Fewer steps build boxes that a random order's next points seldom use,
// more leave row order walking the levels whose boxes would have spanned
// only a few pixels (bench/README.md has the runs that chose the factor).
inline constexpr double kStepsPerHalfWidth = 4.0;

// The last descent's path.  levels[0 .. kept) hold it: levels[0] is the
// starting gap's level, and levels[i + 1] the smaller gap levels[i].entered
// of levels[i], for every i + 1 < kept.  Levels deeper than the path keeps are
// computed in the spare record after them, which no point reads back.  boxes[0 ..
// boxed) are the boxes of the first levels (lemma C18), boxed < kept, each
// inside the one before; where endLevel is not 0, endBox lies inside the
// inner circle of level endLevel, 0 < endLevel < kept.  Changed only by the
// methods below, each of which keeps these invariants.
struct KeptPath {
  // Deep zooms share 20 to 40 levels between neighbouring points, and a
  // descent within a limit of 250 (the views a host draws) takes at most 247
  // levels, 125 on a path that mixes the smaller gaps evenly.  128 levels
  // cover the deep zooms three times over in about 40 KB, small enough for a
  // pool of them per process.
  static constexpr int32_t kLevels = 128;

  int32_t kept;
  int32_t boxed;
  int32_t endLevel;
  // The point of the last descent, which decides whether a box is worth
  // building.
  Point lastPoint;
  Box endBox;
  Level levels[kLevels + 1];
  Box boxes[kLevels];

  // Nothing kept: the state of new radii.
  void Drop() {
    kept = 0;
    boxed = 0;
    endLevel = 0;
  }

  // The level below the deepest box that holds the point, where its descent
  // takes up (lemma C18), or 0 where none holds it.  The deepest first,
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
  // that level, and so ends there inside its inner circle (lemma C18 (4)).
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

  // The record of level `index`: its own below kLevels, the spare one from
  // there on.
  Level& At(int32_t index) { return levels[index < kLevels ? index : kLevels]; }

  // The path's first level, from the starting gap at count 3.
  void Start(const Gap& start) {
    Drop();
    OpenLevel(levels[0], start, 3);
    kept = 1;
  }

  // The point's descent, at level `index`, has entered the smaller gap
  // `step`, which is not the next kept level: the path goes on from there
  // with the new level, the boxes and the end box of the levels it replaces
  // dropped.
  void Branch(int32_t index, int32_t step) {
    if (index < kLevels) {
      levels[index].entered = step;
      if (boxed > index) boxed = index;
      if (endLevel > index) endLevel = 0;
      if (index + 1 < kLevels) kept = index + 2;
    }
    const Level& level = At(index);
    OpenLevel(At(index + 1), SmallerGap(level, step), level.depth + step);
    CheckInvariants(index);
  }

  // Whether the descent at level `index` that entered `step` goes on in the
  // next kept level.
  bool KeepsNext(int32_t index, int32_t step) const { return index + 1 < kept && levels[index].entered == step; }

  // The box of level `boxed`, which p has just walked through, where it is
  // found and would hold `last` too; the boxes above must then hold `last`
  // already, which is the cheap test.
  void ExtendBoxes(Point p, Point last) {
    const int32_t level = boxed;
    if (level > 0 && !Holds(boxes[level - 1], last)) return;
    Box box;
    if (!BuildBox(levels[level], p, last, box)) return;
    boxes[level] = level > 0 ? Intersection(boxes[level - 1], box) : box;
    boxed = level + 1;
    CheckInvariants(level);
  }

  // The end box of level `level`, inside whose inner circle p, which the
  // boxes of every level above hold, has just ended its descent.  Level 0
  // has no box above it: no point is taken up below level 0.
  void KeepEndBox(int32_t level, Point p, Point last) {
    if (level == 0) return;
    Box box;
    if (!BuildEndBox(levels[level], p, last, box)) return;
    endBox = box;
    endLevel = level;
    CheckInvariants(level);
  }

  // What lemma C18 (3) asks of the values a box is built from: coordinates
  // below kBoxCoordinateBound in magnitude, radii up to kBoxLargestRadius.
  static constexpr double kBoxCoordinateBound = 0x1p64;
  static constexpr double kBoxLargestRadius = 0x1p62;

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
      const Circle d = levels[endLevel].d;
      TESSELLUM_INVARIANT(IsInside(d, Point{endBox.xLow, endBox.yLow}) && IsInside(d, Point{endBox.xHigh, endBox.yLow}) &&
                          IsInside(d, Point{endBox.xLow, endBox.yHigh}) &&
                          IsInside(d, Point{endBox.xHigh, endBox.yHigh}));
    }
    if (level + 1 < kept) {
      const Level& next = levels[level + 1];
      TESSELLUM_INVARIANT(levels[level].entered >= 1 && levels[level].entered <= 3 &&
                          next.depth == levels[level].depth + levels[level].entered &&
                          SameBits(next.gap.c, levels[level].d));
    }
    if (level > 0 && level < boxed) {
      TESSELLUM_INVARIANT(boxes[level].xLow >= boxes[level - 1].xLow && boxes[level].xHigh <= boxes[level - 1].xHigh &&
                          boxes[level].yLow >= boxes[level - 1].yLow && boxes[level].yHigh <= boxes[level - 1].yHigh);
    }
  }
};

}  // namespace tessellum::apollo

namespace tessellum {

// The starting gap of the radii whose bits radiusBits holds, when startKnown
// is not 0, and the path of the last descent from it.
struct ApolloMemo {
  uint64_t radiusBits[3];
  uint32_t startKnown;
  apollo::Gap start;
  apollo::KeptPath path;
};

}  // namespace tessellum
