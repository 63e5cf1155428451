// The boxes of the kept levels of Apollo Circles' memo: for each kept level, a
// box of the plane every point of which takes, at that level and at every
// level above it, the steps the memo keeps.  A point inside the box of level
// i takes the descent up at level i + 1, without running the tests of the
// levels above (lemma C18); where no box holds it, it starts at the top, and
// the kept levels it then walks through are read as lemma C6 says.
//
// C18 (a kept level's box).  Say memo->boxes[i] holds the point p, with i <
// memo->boxedLevels.  Then p's descent passes levels 0 .. i as the kept path
// does, entering at each the gap that the next kept level holds, and comes to
// level i + 1 with depth memo->levels[i + 1].depth, its tests at the levels
// above having answered as they did for the point that kept them.
//  1. What a level's tests compute is monotone in each coordinate of the point.
//     Rounding is monotone (a <= b gives fl(a) <= fl(b)), so fl(q - c) is
//     nondecreasing in q, fl(s e) is nondecreasing in s for a factor e >= 0
//     and nonincreasing for e <= 0, and fl(s - t) and fl(s + t) are monotone
//     in each operand.  So the cross product cu = fl(fl(fl(q.y - p1.y) e2x) -
//     fl(fl(q.x - p1.x) e2y)) of a gap triangle (level_tests.h), whose edge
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
//     throughout.  memo->boxes[i] is that box's intersection with
//     memo->boxes[i - 1], so boxes nest and hold, by induction over the
//     levels, the statement above: at level 0 every point has the start's
//     gap; at level j <= i a point with the kept gap j computes the kept
//     values (lemma C6) and answers the tests as the box's builder did, so
//     enters the kept gap j + 1.  The limit tests of those levels compare
//     maxIterations with 3, 4, ..., memo->levels[i + 1].depth - 1 in turn (a
//     step of g adds g and tests g values, lemma C1), so where maxIterations
//     is below that depth (and above 3, or no descent starts) the count is
//     maxIterations, and else none of them ends the descent.  The watch
//     (RecurrenceWatch) answers for the gaps alone, up to level 1023, which
//     no kept level reaches: it answered false at each level above, since the
//     kept descent went on, and its state at level i + 1 is the one that
//     those gaps, which the kept levels hold, leave it in
//     (RecurrenceWatch::TakeUpAfter).
//  3. Every value the box is built from, the level's tangency points, its
//     inner circle and the box's corners, is tested to be in the quiet
//     descent's bounds (quiet_descent.h), so the tests at the corners stay
//     finite (lemmas C11, C14), and so do the bounds of (1) that combine two
//     corners' cross products, the box's room estimates and the corners
//     themselves (C18_box_checks.g): the monotone bounds of (1) hold of
//     finite values, and a descent that traps builds boxes without trapping.
//  4. The end box.  A box kept as memo->endBox for level L (BuildEndBox)
//     holds only points whose computed squared distance from the centre of
//     L's inner circle d is below d's squared radius: by (1) that distance is
//     greatest over the box at one of its corners, and IsInside holds at
//     each.  A point that boxes[L - 1] holds too comes to level L as (2)
//     says, the watch answering false there as it did for the point that
//     built the box and ended inside d; so its count is L's depth, or
//     maxIterations where that is smaller.
// Boxes are kept while the levels they describe are: a point that leaves
// the kept path at level m, and so replaces the levels below m, drops the
// boxes of level m and below, and an end box below m; new radii and a dropped
// memo drop them all.
// Box and room are choices that only make taking up more or less frequent,
// and what (2) checks of a box is all the lemma rests on.  A box is built for
// a kept level that a point walks through, where the box chain reaches the
// level before and not yet this one, so that levels that one point computed
// get their boxes only where a second point shares them; and only where the
// box's half-width spans kStepsPerHalfWidth steps from the point before to
// this one, so only at the scales at which a host's points come one near the
// other: at every level but the deepest few in row, column or tile order, at
// the shallow ones alone in a random order, where a box deeper down would
// hold almost no later point.  The box is a square about the point, its
// half-width the power of two that an estimate from the point's own values
// gives (BuildBox).
#pragma once

#include <cstdint>

#include "strict_double.h"

#include "apollo_memo.h"
#include "quiet_inputs.h"

namespace tessellum::apollo {

// A box's half-width is 2^room for a room in [kNarrowestRoom, kWidestRoom]:
// a normal double, and small enough beside the bound of a quiet coordinate
// that the corners stay finite (lemma C18 (3)).
inline constexpr int32_t kNarrowestRoom = -1022;
inline constexpr int32_t kWidestRoom = 60;

// A box is built only where its half-width is at least this many times the
// distance from the point before, in each coordinate.  Fewer steps build
// boxes that a random order's next points seldom use, more leave row order
// walking the levels whose boxes would have spanned only a few pixels
// (bench/README.md has the runs that chose the factor).
inline constexpr double kStepsPerHalfWidth = 4.0;

// Whether the box holds the point; a NaN coordinate is held by none.
inline bool Holds(const Box& box, Point p) {
  return box.xLow <= p.x && p.x <= box.xHigh && box.yLow <= p.y && p.y <= box.yHigh;
}

inline Box Intersection(const Box& first, const Box& second) {
  return Box{first.xLow > second.xLow ? first.xLow : second.xLow,
             first.xHigh < second.xHigh ? first.xHigh : second.xHigh,
             first.yLow > second.yLow ? first.yLow : second.yLow,
             first.yHigh < second.yHigh ? first.yHigh : second.yHigh};
}

// The level below the deepest kept box that holds the point, where its
// descent takes up (lemma C18), or 0 where none holds it.  The deepest first,
// which in most orders of a view's points holds the next point too; the
// boxes nest, so the rest is a binary search.
inline int32_t TakeUpLevel(const ApolloMemo& memo, Point p) {
  int32_t boxed = memo.boxedLevels;
  if (boxed == 0 || Holds(memo.boxes[boxed - 1], p)) return boxed;
  int32_t held = 0;  // boxes[0 .. held) hold the point, boxes[boxed - 1] not
  --boxed;
  while (held < boxed) {
    const int32_t middle = (held + boxed) / 2;
    if (Holds(memo.boxes[middle], p)) {
      held = middle + 1;
    } else {
      boxed = middle;
    }
  }
  return held;
}

// The box of kept level `level`, whose kept step (1, 2 or 3) the point p has
// just taken with the values its record holds, as lemma C18 (2) asks of it;
// false where none is found, or where it would not hold `last` too.
[[gnu::noinline]] bool BuildBox(const Level& level, Point p, Point last, Box& box);

// The box inside the inner circle of kept level `level`, built as BuildBox
// builds its box, where p has just been found inside that circle.
[[gnu::noinline]] bool BuildEndBox(const Level& level, Point p, Point last, Box& box);

// Whether the point, taken up at level `takeUp`, lies in the end box of that
// level, and so ends there inside its inner circle (lemma C18 (4)).
inline bool InKeptEnd(const ApolloMemo& memo, int32_t takeUp, Point p) {
  return memo.endLevel == takeUp && Holds(memo.endBox, p);
}

// Whether the point p, taken up at level `takeUp` (TakeUpLevel), builds
// boxes for the kept levels it walks through: where every box holds it, or
// where it drops the boxes that do not, which describe a point that may lie
// far from it.  It drops them where it could build their replacements, the
// point before it lying within the width of the box that failed to hold it:
// in row, column or tile order, where the points drift out of boxes built
// about their predecessors; not in a random order, where boxes deep down are
// built seldom and hold more of the later points if kept.
inline bool ReplacesBoxesBelow(ApolloMemo& memo, int32_t takeUp, Point p, Point last) {
  if (takeUp == memo.boxedLevels) return true;
  const Box& failed = memo.boxes[takeUp];
  if (!(PointBelowPowerOfTwo<64>(last.x, last.y) &&
        AbsoluteValue(p.x - last.x) * (2.0 * kStepsPerHalfWidth) <= failed.xHigh - failed.xLow &&
        AbsoluteValue(p.y - last.y) * (2.0 * kStepsPerHalfWidth) <= failed.yHigh - failed.yLow)) {
    return false;
  }
  memo.boxedLevels = takeUp;
  return true;
}

// The box of the kept level memo.boxedLevels, which p has just walked
// through, where it is found and would hold `last`, the point before p, too;
// the boxes above must then hold `last` already, which is the cheap test.
inline void ExtendBoxes(ApolloMemo& memo, Point p, Point last) {
  const int32_t level = memo.boxedLevels;
  if (level > 0 && !(PointBelowPowerOfTwo<64>(last.x, last.y) &&
                     Holds(memo.boxes[level - 1], last))) {
    return;
  }
  Box box;
  if (!BuildBox(memo.levels[level], p, last, box)) return;
  memo.boxes[level] = level > 0 ? Intersection(memo.boxes[level - 1], box) : box;
  memo.boxedLevels = level + 1;
}

// The end box of kept level `level`, inside whose inner circle p, which the
// boxes of every level above hold, has just ended its descent.
inline void KeepEnd(ApolloMemo& memo, int32_t level, Point p, Point last) {
  // Level 0 has no box above it: a point is taken up below level 0 never.
  if (level == 0) return;
  Box box;
  if (!BuildEndBox(memo.levels[level], p, last, box)) return;
  memo.endBox = box;
  memo.endLevel = level;
}

}  // namespace tessellum::apollo
