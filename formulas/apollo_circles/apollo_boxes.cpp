// The boxes of Apollo Circles' kept levels (take_up/kept_path.h, lemma K1):
// a square about the point, its half-width estimated from what the level's
// tests compute at the point, and kept only where the tests, bounded over the
// whole square by their values at its corners, answer throughout as they did
// at the point.
//
// C18 (a kept level's box).  A box that BuildBox keeps for level i holds only
// points that take, at level i, by its tests on the level's kept values, the
// step the path took there; a box that BuildEndBox keeps holds only points
// inside the level's inner circle d.  With lemma K1 and the watch (below),
// every point of boxes[i] passes levels 0 .. i as the kept path does.
//  1. What a level's tests compute is monotone in each coordinate of the
//     point (lemma K2).  So the cross product cu = fl(fl(fl(q.y - p1.y) e2x)
//     - fl(fl(q.x - p1.x) e2y)) of a gap triangle (apollo_level.h), whose
//     edge e2 = (e2x, e2y) does not depend on q, takes its least and its
//     greatest values over a box at two corners that the signs of e2x and
//     e2y name, and so does cw with e3; fl(fl(cv - cu) + cw) lies between the
//     values its bounds give it, taking cu and cw at their opposite ends;
//     each fl(v cv) lies between the values its v's bounds give it; and
//     fl(fl(dx^2) + fl(dy^2)) with dx = fl(c.x - q.x), dy = fl(c.y - q.y) is
//     least where q is the point of the box nearest to c in each coordinate.
//     (With every value finite, (3) below; the sign of a zero does not
//     matter, the tests being ordered comparisons with 0.  Checked on a
//     small format, apollo_box_bounds.h's own templates at every point of
//     each box: proofs/small_format/monotone_bounds_test.cpp.)
//  2. BuildBox keeps a box only where, over the whole box, those bounds show
//     the level's tests answering as they did for the point that built it:
//     outside the inner circle d; for each smaller gap the level tried before
//     the one it entered, one of the three sides' tests failing throughout;
//     for the one it entered, all three holding throughout.  The limit tests
//     of the levels above compare maxIterations with 3, 4, ...,
//     levels[i + 1].depth - 1 in turn (a step of g adds g and tests g values,
//     lemma C1), as lemma K1 (2) asks.  The watch for a gap entered again
//     answers for the gaps alone below its first chain check, which no kept
//     level reaches: it answered false at each level above, since the kept
//     descent went on, and its state at level i + 1 is the one that those
//     gaps, which the kept levels hold, leave it in
//     (RecurrenceWatch::TakeUpAfter).
//  3. Every value the box is built from, the level's tangency points, its
//     inner circle, the point, the point before and the box's corners, is
//     tested to be in bounds (take_up::kBoxCoordinateBound,
//     PathLevels::kBoxLargestRadius), so that every value the box's checks
//     and estimates compute is finite (proofs/apollo_circles/C18_box_checks.g,
//     whose definitions the model twin twin.C18 compares with these checks'
//     values, bit for bit): the monotone bounds of (1) hold of finite values.
//  4. BuildEndBox keeps a box only where IsInside holds at each of its
//     corners: by (1) the computed squared distance from d's centre is
//     greatest over the box at one of them.  A point taken up there, the
//     watch answering false as it did for the point that built the box, ends
//     inside d.
#include "strict_double.h"

#include <cstdint>

#include "apollo_box_bounds.h"
#include "apollo_level.h"
#include "take_up/certified_square.h"

namespace tessellum::apollo {

namespace {

using take_up::Box;
using take_up::CertifiedSquare;
using take_up::InBounds;
using take_up::Least;
using take_up::LeastRoomSpanning;
using take_up::Most;
using take_up::kNoRoom;
using take_up::RoomOf;

// The slopes of cu, cw and fl(fl(cv - cu) + cw) in the point, summed.
struct Slopes {
  double u;
  double w;
  double sum;
};

Slopes SlopesOf(const GapTriangle& t) {
  return Slopes{AbsoluteValue(t.edge2X) + AbsoluteValue(t.edge2Y), AbsoluteValue(t.edge3X) + AbsoluteValue(t.edge3Y),
                AbsoluteValue(t.edge3X - t.edge2X) + AbsoluteValue(t.edge2Y - t.edge3Y)};
}

// The room within which the point stays inside the triangle, and within which
// a point outside it stays outside (by a side whose test it fails).
int32_t RoomInside(const GapTriangle& t, Point p) {
  const double cu = CrossU(t, p);
  const double cw = CrossW(t, p);
  const Slopes slopes = SlopesOf(t);
  return Least(Least(RoomOf(cu, slopes.u), RoomOf(cw, slopes.w)), RoomOf((t.cv - cu) + cw, slopes.sum));
}

int32_t RoomOutside(const GapTriangle& t, Point p) {
  const double cu = CrossU(t, p);
  const double cw = CrossW(t, p);
  const double sum = (t.cv - cu) + cw;
  const Slopes slopes = SlopesOf(t);
  int32_t room = kNoRoom;
  if (cu * t.cv <= 0.0) room = Most(room, RoomOf(cu, slopes.u));
  if (cw * t.cv >= 0.0) room = Most(room, RoomOf(cw, slopes.w));
  if (sum * t.cv <= 0.0) room = Most(room, RoomOf(sum, slopes.sum));
  return room;
}

// Outside a circle: dist^2 - r^2 = (dist - r)(dist + r), and dist + r is at
// most |dx| + |dy| + r, so a move by less than dist - r, which sqrt(2) times
// the half-width bounds, keeps the point outside; inside, the same with the
// signs turned.
int32_t RoomOutside(Circle circle, Point p) {
  const double dx = circle.x - p.x;
  const double dy = circle.y - p.y;
  const double excess = SquaredDistance(circle, p) - circle.radius * circle.radius;
  return RoomOf(excess, (AbsoluteValue(dx) + AbsoluteValue(dy)) + circle.radius);
}

// Whether the inner circle of a level and the points p and `last` are in
// bounds; a NaN radius is not.
bool InnerCircleInBounds(const Level& level, Point p, Point last) {
  const Circle d = level.d;
  return InBounds(p) && InBounds(last) && InBounds(Point{d.x, d.y}) && d.radius >= 0.0 && d.radius <= PathLevels::kBoxLargestRadius;
}

}  // namespace

bool PathLevels::BuildBox(const Level& level, Point p, Point last, Box& box) {
  const Gap& gap = level.gap;
  const Circle d = level.d;
  const int32_t step = level.entered;
  if (!InnerCircleInBounds(level, p, last) || !InBounds(level.tAD) || !InBounds(level.tBD) || !InBounds(gap.tAB)) {
    return false;
  }
  if (step >= 2 && (!InBounds(level.tCD) || !InBounds(gap.tAC))) return false;
  if (step == 3 && !InBounds(gap.tBC)) return false;

  // The smaller gaps' triangles in the order the level tries them.
  GapTriangle triangles[3] = {GapTriangleOf(level.tAD, level.tBD, gap.tAB), {}, {}};
  if (step >= 2) triangles[1] = GapTriangleOf(level.tAD, level.tCD, gap.tAC);
  if (step == 3) triangles[2] = GapTriangleOf(level.tBD, level.tCD, gap.tBC);

  const int32_t least = LeastRoomSpanning(p, last);
  int32_t room = RoomOutside(d, p);
  for (int32_t tried = 0; tried < step - 1 && room >= least; ++tried) {
    room = Least(room, RoomOutside(triangles[tried], p));
  }
  if (room < least && !take_up::kWidestBoxes) return false;
  room = Least(room, RoomInside(triangles[step - 1], p));

  const auto certifies = [&](const Box& square) {
    if (!OutsideThroughout(d, square)) return false;
    for (int32_t tried = 0; tried < step - 1; ++tried) {
      if (!FailsThroughout(triangles[tried], square)) return false;
    }
    return HoldsThroughout(triangles[step - 1], square);
  };
  return CertifiedSquare(p, last, room, least, certifies, box);
}

bool PathLevels::BuildEndBox(const Level& level, Point p, Point last, Box& box) {
  if (!InnerCircleInBounds(level, p, last)) return false;
  const Circle d = level.d;
  const double dx = d.x - p.x;
  const double dy = d.y - p.y;
  const double shortfall = d.radius * d.radius - SquaredDistance(d, p);
  const int32_t room = RoomOf(shortfall, (AbsoluteValue(dx) + AbsoluteValue(dy)) + d.radius);
  return CertifiedSquare(p, last, room, LeastRoomSpanning(p, last),
                         [&](const Box& square) { return InsideThroughout(d, square); }, box);
}

}  // namespace tessellum::apollo
