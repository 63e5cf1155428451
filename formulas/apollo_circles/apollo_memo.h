// What the last Apollo Circles point of one caller computed, kept for the next
// point of the same caller: the starting configuration of the radii it used,
// and its descent level by level.  A fixed-size record with no pointers, which
// knows nothing of threads: whoever owns one hands it to CalcApolloCircles and
// must not hand the same one to two calls at once.  A record whose bytes are
// all zero knows nothing, and every later state of one holds only values that
// computing them again would give (lemma C6), so a record
// never needs to be reset: not when its caller changes, nor its radii, nor
// its limit.
#pragma once

#include <cstdint>

#include "circle.h"
#include "tangent_circle_parts.h"

namespace tessellum {

namespace apollo {

struct Point {
  double x;
  double y;
};

// The three starting circles, moved so that the first inner circle is centred
// at the origin, their curvatures and the first inner radius.
struct StartingConfiguration {
  Circle circle1;
  Circle circle2;
  Circle circle3;
  GapCurvatures curvatures;
  double firstRadius;
};

// A gap of the descent: its three circles in order, the radius of its inner
// circle, and the values that its InnerTangentCircle and its triangle tests
// compute from pairs of its circles, which the gap before computed too, with
// the same bits (lemma C4).
struct Gap {
  Point tAB;  // TangencyPoint(a, b), (a, c) and (b, c)
  Point tAC;
  Point tBC;
  double innerRadius;
  Circle a;
  Circle b;
  Circle c;
  GapCurvatures curvatures;
};

// What a level hands its three smaller gaps beyond its own values: d's
// curvature and its products with a's, b's and c's, and the inner radii.
struct SmallerGapCurvatures {
  double kD;  // 1 / d.radius, and 1 / (d.radius * a.radius) ... c.radius
  double kDA;
  double kDB;
  double kDC;
  double rABD;  // the inner radii of the smaller gaps
  double rACD;
  double rBCD;
};

// Which values of a level have been computed, beyond its gap and its inner
// circle's centre: each is computed only when a point's tests reach it.
enum LevelValues : uint32_t {
  kKnowsAB = 1u << 0,  // Gap::tAB, tAC and tBC: known from the gap before,
  kKnowsAC = 1u << 1,  // except in the starting gap
  kKnowsBC = 1u << 2,
  kKnowsFirstPair = 1u << 3,  // tAD and tBD, and the smaller gaps' curvatures and radii
  kKnowsCD = 1u << 4,         // tCD
  kKnowsPairs = kKnowsAB | kKnowsAC | kKnowsBC,
};

// One level of a descent: its gap, the centre of the gap's inner circle d,
// what its tests and the three smaller gaps (a, b, d), (a, c, d), (b, c, d)
// are built from, and which of those the descent entered (1, 2 or 3).  The
// values that a point's tests read come first.
struct Level {
  Point tAD;
  Point tBD;
  Point tCD;
  double innerX;
  double innerY;
  uint32_t known;    // LevelValues
  int32_t entered;
  int32_t depth;     // the count a point's descent has on entering the level
  Gap gap;
  SmallerGapCurvatures smaller;
};

// How many levels a record keeps.  Deep zooms share 20 to 40 levels between
// neighbouring points, and a descent within a limit of 250 (the views a host
// draws) takes at most 247 levels, 125 on a path that mixes the smaller gaps
// evenly; near the tangency points of two circles a descent can be millions
// of levels deep, and there every level is a new one for the next point as
// well.  128 levels cover the deep zooms three times over in 39 KB a record,
// small enough for a pool of them per process.  Deeper levels are computed
// in a spare level after the kept ones, which no point reads back.
inline constexpr int32_t kKeptLevels = 128;

// An axis-parallel box of the plane, its sides included (kept_boxes.h).
struct Box {
  double xLow;
  double xHigh;
  double yLow;
  double yHigh;
};

}  // namespace apollo

struct ApolloMemo {
  // The bits of the radii whose starting configuration follows, when
  // startKnown is not 0.
  uint64_t radiusBits[3];
  uint32_t startKnown;
  // Not 0 where the starting configuration lies within the bounds of a
  // quiet descent (lemma C7).
  uint32_t startQuiet;
  // Not 0 where no value kept below has been found beyond those bounds;
  // while the start lies within them, every kept value then does too
  // (lemma C16).
  uint32_t levelsQuiet;
  // levels[0 .. keptLevels) hold the last descent from the starting gap:
  // levels[i + 1] is the smaller gap levels[i].entered of levels[i], for
  // every i + 1 < keptLevels.
  int32_t keptLevels;
  // boxes[0 .. boxedLevels) are the boxes of the first kept levels (lemma
  // C18), boxedLevels < keptLevels.
  int32_t boxedLevels;
  // Where endLevel is not 0, endBox lies inside the inner circle of kept
  // level endLevel < keptLevels (lemma C18 (4)).
  int32_t endLevel;
  // The point of the last descent with this memo, which decides whether a
  // box is worth building (kept_boxes.h).
  apollo::Point lastPoint;
  apollo::Box endBox;
  apollo::StartingConfiguration start;
  apollo::Level levels[apollo::kKeptLevels + 1];
  apollo::Box boxes[apollo::kKeptLevels];
};

}  // namespace tessellum
