// Apollo Circles' kept boxes against the literal descent, where taking a
// descent up is delicate: points next to the edges of the levels' gap
// triangles, inside and outside, next to their corners, where a gap's
// triangle meets its parent's, and next to the rims of the inner circles.
// The formulas here are the build whose boxes are as wide as the box checks
// accept (tessellum_formulas_widest_boxes), so that where a box ends is
// decided by the checks alone.  Each point's descent is counted twice with a
// fresh memo, which then holds its path and a box for every level of it that
// the checks allow.  The probes are every double within two units in the
// last place of each box's corners and the middles of its sides, and random
// points inside it: each one inside box i must, by lemma C18, pass the kept
// levels 0 .. i as the kept path does, which the literal descent shows gap by
// gap; each one inside the end box must lie inside its level's inner circle.
// A check that accepts a square one of whose points takes another step fails
// here; that the boxes do reach the places where the steps change is checked
// too, by the probes just outside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "apollo_circles/apollo_level.h"
#include "formulas.h"
#include "formula_table.h"
#include "reference.h"

namespace tessellum {
namespace {

using take_up::Box;
using apollo::KeptPath;
using apollo::Point;

using GapCircles = std::array<Circle, 3>;

// The gaps the literal descent of the point enters under the limit.
std::vector<GapCircles> LiteralGaps(Point q, ApolloRadii radii, int32_t limit) {
  std::vector<GapCircles> gaps;
  reference::CalcApolloCirclesWatched(q.x, q.y, limit, radii,
                                      [&](Circle a, Circle b, Circle c) { gaps.push_back({a, b, c}); });
  return gaps;
}

// Whether q takes at kept level i the step the kept path took there, by
// that level's tests in the written arithmetic (the literal implementation's
// inner circle and tangency points of the level's gap): outside the inner
// circle, and inside the triangle of the smaller gap entered and of none
// tried before it.  With the boxes nested, a box every point of which does so
// at its own level holds only points that pass every level above it as the
// kept path does (lemma C18 (2)).
bool TakesKeptStep(const KeptPath& path, int32_t i, Point q) {
  const apollo::Level& level = path.At(i);
  const Circle a = level.gap.a, b = level.gap.b, c = level.gap.c;
  const Circle d = reference::InnerTangentCircle(a, b, c);
  if (apollo::IsInside(d, q)) return false;
  const auto point = [](reference::Point t) { return Point{t.x, t.y}; };
  using reference::TangencyPoint;
  const Point tAD = point(TangencyPoint(a, d)), tBD = point(TangencyPoint(b, d)), tCD = point(TangencyPoint(c, d));
  const Point tAB = point(TangencyPoint(a, b)), tAC = point(TangencyPoint(a, c)), tBC = point(TangencyPoint(b, c));
  int32_t step = 0;
  if (apollo::PointInGapTriangle(tAD, tBD, tAB, q)) {
    step = 1;
  } else if (apollo::PointInGapTriangle(tAD, tCD, tAC, q)) {
    step = 2;
  } else if (apollo::PointInGapTriangle(tBD, tCD, tBC, q)) {
    step = 3;
  }
  return step == level.entered;
}

// The places where a box's checks are delicate, taken from the levels of a
// literal descent: beside each edge of each smaller gap's triangle, inside
// and outside it; beside each of its corners, inside it; and beside the
// inner circle's rim, inside and outside, towards each triangle.  Most of
// them lie inside a circle of the packing, found at that level or above,
// whose test then bounds the box.
std::vector<Point> DelicatePoints(const GapCircles& gap) {
  const auto [a, b, c] = gap;
  const Circle d = reference::InnerTangentCircle(a, b, c);
  using reference::TangencyPoint;
  const reference::Point tAD = TangencyPoint(a, d), tBD = TangencyPoint(b, d), tCD = TangencyPoint(c, d);
  const reference::Point tAB = TangencyPoint(a, b), tAC = TangencyPoint(a, c), tBC = TangencyPoint(b, c);
  const reference::Point triangles[3][3] = {{tAD, tBD, tAB}, {tAD, tCD, tAC}, {tBD, tCD, tBC}};
  std::vector<Point> points;
  for (const auto& corners : triangles) {
    const Point centroid{(corners[0].x + corners[1].x + corners[2].x) / 3.0,
                         (corners[0].y + corners[1].y + corners[2].y) / 3.0};
    for (int k = 0; k < 3; ++k) {
      const reference::Point from = corners[k], to = corners[(k + 1) % 3], opposite = corners[(k + 2) % 3];
      const Point middle{0.5 * (from.x + to.x), 0.5 * (from.y + to.y)};
      for (double t : {0x1p-20, 0x1p-40}) {
        for (double side : {t, -t}) {
          points.push_back({middle.x + side * (opposite.x - middle.x), middle.y + side * (opposite.y - middle.y)});
        }
        points.push_back({from.x + t * (centroid.x - from.x), from.y + t * (centroid.y - from.y)});
      }
    }
    const double towardsX = centroid.x - d.x, towardsY = centroid.y - d.y;
    const double length = std::sqrt(towardsX * towardsX + towardsY * towardsY);
    for (double t : {0x1p-20, 0x1p-40}) {
      for (double scale : {1.0 + t, 1.0 - t}) {
        const double r = d.radius * scale / length;
        points.push_back({d.x + r * towardsX, d.y + r * towardsY});
      }
    }
  }
  return points;
}

// Points in the cusps where two starting circles touch, on the line that
// touches both, towards the first inner circle, and beside it within the
// cusp.  There a box is bounded by the triangle tests of the gaps between the
// two circles, since the circles themselves are tested before any box, and
// the descents run far down the chain of circles in the cusp.
std::vector<Point> CuspPoints(ApolloRadii radii) {
  const reference::StartingGap start = reference::MovedStartingCircles(radii);
  const Circle circles[3] = {start.circle1, start.circle2, start.circle3};
  std::vector<Point> points;
  for (int k = 0; k < 3; ++k) {
    const Circle one = circles[k], two = circles[(k + 1) % 3];
    const reference::Point touch = reference::TangencyPoint(one, two);
    double ux = one.y - two.y, uy = two.x - one.x;
    if (ux * -touch.x + uy * -touch.y < 0.0) ux = -ux, uy = -uy;
    const double length = std::sqrt(ux * ux + uy * uy);
    ux /= length, uy /= length;
    // The unit normal, from circle one towards circle two.
    const double nx = uy, ny = -ux;
    const double smaller = std::min(one.radius, two.radius);
    for (int halvings = 2; halvings <= 9; ++halvings) {
      const double s = smaller * std::ldexp(1.0, -halvings);
      const double halfWidth = 0.25 * s * s * (1.0 / one.radius + 1.0 / two.radius);
      for (double across : {0.0, 0.5, -0.5}) {
        const double w = across * halfWidth;
        points.push_back({touch.x + s * ux + w * nx, touch.y + s * uy + w * ny});
      }
    }
  }
  return points;
}

// The doubles within two units in the last place of the corners and the
// middles of the sides of a box, and random points inside it.
std::vector<Point> Probes(const Box& box, std::mt19937_64& random) {
  const double middleX = 0.5 * (box.xLow + box.xHigh), middleY = 0.5 * (box.yLow + box.yHigh);
  const Point places[] = {{box.xLow, box.yLow},   {box.xLow, box.yHigh}, {box.xHigh, box.yLow},
                          {box.xHigh, box.yHigh}, {box.xLow, middleY},   {box.xHigh, middleY},
                          {middleX, box.yLow},    {middleX, box.yHigh}};
  const auto nudged = [](double v, int ulps) {
    for (; ulps > 0; --ulps) v = std::nextafter(v, INFINITY);
    for (; ulps < 0; ++ulps) v = std::nextafter(v, -INFINITY);
    return v;
  };
  std::vector<Point> probes;
  for (const Point& place : places) {
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) probes.push_back({nudged(place.x, dx), nudged(place.y, dy)});
    }
  }
  std::uniform_real_distribution<double> across(0.0, 1.0);
  for (int i = 0; i < 8; ++i) {
    probes.push_back({box.xLow + across(random) * (box.xHigh - box.xLow),
                      box.yLow + across(random) * (box.yHigh - box.yLow)});
  }
  return probes;
}

struct Tally {
  int64_t boxes = 0;
  int64_t probesInside = 0;
  int64_t wrongInside = 0;
  int64_t endBoxes = 0;
  int64_t wrongInEndBox = 0;
  // Probes just outside a box that take another step, or just outside an end
  // box and outside its circle: the box reaches where the steps change.
  int64_t outsideOtherStep = 0;
};

// The boxes that the point's second descent builds, each probed at its own
// level, and the end box.
void ProbeBoxesOf(Point p, ApolloRadii radii, std::mt19937_64& random, Tally& tally) {
  const auto memo = std::make_unique<ApolloMemo>();
  constexpr int32_t kLimit = 1000;
  CalcApolloCircles(p.x, p.y, kLimit, radii, memo.get());
  CalcApolloCircles(p.x, p.y, kLimit, radii, memo.get());
  const KeptPath& path = memo->path;
  const apollo::Gap& start = memo->start;
  // A point in a starting circle is counted before any box is asked.
  const auto descends = [&](Point q) {
    return !apollo::IsInside(start.a, q) && !apollo::IsInside(start.b, q) && !apollo::IsInside(start.c, q);
  };
  for (int32_t i = path.base; i < path.boxed; ++i) {
    ++tally.boxes;
    for (const Point& q : Probes(path.BoxOf(i), random)) {
      if (!descends(q)) continue;
      const bool takesKeptStep = TakesKeptStep(path, i, q);
      if (!take_up::Holds(path.BoxOf(i), q)) {
        tally.outsideOtherStep += !takesKeptStep;
      } else if (++tally.probesInside, !takesKeptStep && ++tally.wrongInside <= 5) {
        ADD_FAILURE() << "the box of level " << i << " holds (" << std::hexfloat << q.x << ", " << q.y
                      << "), which takes another step there";
      }
    }
  }
  if (path.endLevel != 0) {
    ++tally.endBoxes;
    const Circle d = path.At(path.endLevel).d;
    for (const Point& q : Probes(path.endBox, random)) {
      const bool inside = apollo::IsInside(d, q);
      if (!take_up::Holds(path.endBox, q)) {
        tally.outsideOtherStep += !inside;
      } else if (!inside && ++tally.wrongInEndBox <= 5) {
        ADD_FAILURE() << "the end box of level " << path.endLevel << " holds (" << std::hexfloat << q.x << ", "
                      << q.y << "), outside its inner circle";
      }
    }
  }
}

TEST(KeptBoxes, EveryProbeInsideABoxPassesItsLevelsAsTheKeptPath) {
  struct Seed {
    ApolloRadii radii;
    Point point;
  };
  const Seed seeds[] = {
      {reference::kDefaultRadii, {-0.036985331645101975, 0.09195348009873582}},
      {reference::kDefaultRadii, {0.035483739253714154, -0.11074522813182643}},
      {reference::kDefaultRadii, {-0.2, 0.3}},
      {{2.0, 0.01, 1.0}, {0.0, 0.0}},
      {reference::kDefaultRadii, {0.109153, 0.055015}},
      {reference::kDefaultRadii, {-0.010012, -0.128242}},
      {{1.0, 1.0, 1.0}, {0.01, 0.02}},
      {{0.5, 0.3, 0.2}, {-0.05, 0.01}},
      {{1e3, 1.0, 0.5}, {0.3, -0.2}},
  };
  std::mt19937_64 random(27);
  Tally tally;
  for (const Seed& seed : seeds) {
    const std::vector<GapCircles> gaps = LiteralGaps(seed.point, seed.radii, 250);
    for (int32_t level : {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20}) {
      if (size_t(level) >= gaps.size()) break;
      for (const Point& p : DelicatePoints(gaps[level])) ProbeBoxesOf(p, seed.radii, random, tally);
    }
  }
  for (const ApolloRadii& radii : {reference::kDefaultRadii, ApolloRadii{1.0, 1.0, 1.0}, ApolloRadii{2.0, 0.01, 1.0}}) {
    for (const Point& p : CuspPoints(radii)) ProbeBoxesOf(p, radii, random, tally);
  }
  std::printf("%lld boxes (%lld probes inside), %lld end boxes, %lld probes just outside that take another step\n",
              static_cast<long long>(tally.boxes), static_cast<long long>(tally.probesInside),
              static_cast<long long>(tally.endBoxes), static_cast<long long>(tally.outsideOtherStep));
  EXPECT_EQ(tally.wrongInside, 0) << "of " << tally.probesInside << " probes inside " << tally.boxes << " boxes";
  EXPECT_EQ(tally.wrongInEndBox, 0) << "in " << tally.endBoxes << " end boxes";
  // Guards against boxes that are never built, or never reach where a point
  // takes another step: then no check would decide anything.
  EXPECT_GT(tally.boxes, 1000);
  EXPECT_GT(tally.endBoxes, 100);
  EXPECT_GT(tally.outsideOtherStep, tally.boxes);
}

// The box checks by themselves, on levels made up of random tangency points
// and inner circles, where any of the tests may bound a box: triangles that
// overlap, points beside the edges of the triangles tried before the one
// entered, inside and outside, and beside the inner circle's rim.  The step
// of a point is the level's tests in their order on the level's own values,
// which is all that lemma C18 (2) speaks of; the boxes are as wide as the
// checks accept, and the probes are as above.
int32_t StepAt(const apollo::Level& level, Point q) {
  if (apollo::IsInside(level.d, q)) return 0;
  if (apollo::PointInGapTriangle(level.tAD, level.tBD, level.gap.tAB, q)) return 1;
  if (apollo::PointInGapTriangle(level.tAD, level.tCD, level.gap.tAC, q)) return 2;
  if (apollo::PointInGapTriangle(level.tBD, level.tCD, level.gap.tBC, q)) return 3;
  return -1;
}

TEST(KeptBoxes, ChecksOfMadeUpLevels) {
  std::mt19937_64 random(2027);
  std::uniform_real_distribution<double> plane(-1.0, 1.0), unit(0.0, 1.0);
  const auto anywhere = [&] { return Point{plane(random), plane(random)}; };
  Tally tally;
  int64_t wrongInside = 0, wrongInEndBox = 0, levels = 0;
  for (int made = 0; made < 4000; ++made) {
    apollo::Level level{};
    level.tAD = anywhere(), level.tBD = anywhere(), level.tCD = anywhere();
    level.gap.tAB = anywhere(), level.gap.tAC = anywhere(), level.gap.tBC = anywhere();
    const Point centre = anywhere();
    level.d = Circle{centre.x, centre.y, 0.05 + 0.4 * unit(random)};
    const Point corners[3][3] = {{level.tAD, level.tBD, level.gap.tAB},
                                 {level.tAD, level.tCD, level.gap.tAC},
                                 {level.tBD, level.tCD, level.gap.tBC}};
    // Beside an edge of a random triangle, on either side, or beside the rim.
    const auto& triangle = corners[random() % 3];
    const int edge = int(random() % 3);
    const Point from = triangle[edge], to = triangle[(edge + 1) % 3], opposite = triangle[(edge + 2) % 3];
    const double along = unit(random), off = std::ldexp(plane(random), -int(random() % 40));
    Point p{from.x + along * (to.x - from.x), from.y + along * (to.y - from.y)};
    p = Point{p.x + off * (opposite.x - p.x), p.y + off * (opposite.y - p.y)};
    if (random() % 4 == 0) {
      const double angle = 6.283185307179586 * unit(random), r = level.d.radius * (1.0 + off);
      p = Point{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
    }
    const int32_t step = StepAt(level, p);
    Box box;
    if (step > 0) {
      level.entered = step;
      ++levels;
      if (!apollo::PathLevels::BuildBox(level, p, p, box)) continue;
      ++tally.boxes;
      for (const Point& q : Probes(box, random)) {
        const bool same = StepAt(level, q) == step;
        if (!take_up::Holds(box, q)) {
          tally.outsideOtherStep += !same;
        } else if (++tally.probesInside, !same && ++wrongInside <= 5) {
          ADD_FAILURE() << "a box about (" << std::hexfloat << p.x << ", " << p.y << ") for step " << step
                        << " holds (" << q.x << ", " << q.y << "), which takes step " << StepAt(level, q);
        }
      }
    } else if (step == 0 && apollo::PathLevels::BuildEndBox(level, p, p, box)) {
      ++tally.endBoxes;
      for (const Point& q : Probes(box, random)) {
        if (take_up::Holds(box, q) && !apollo::IsInside(level.d, q) && ++wrongInEndBox <= 5) {
          ADD_FAILURE() << "an end box holds (" << std::hexfloat << q.x << ", " << q.y << "), outside the circle";
        }
      }
    }
  }
  std::printf("%lld made-up levels: %lld boxes (%lld probes inside), %lld end boxes, %lld probes just outside "
              "that take another step\n",
              static_cast<long long>(levels), static_cast<long long>(tally.boxes),
              static_cast<long long>(tally.probesInside), static_cast<long long>(tally.endBoxes),
              static_cast<long long>(tally.outsideOtherStep));
  EXPECT_EQ(wrongInside, 0) << "of " << tally.probesInside << " probes inside " << tally.boxes << " boxes";
  EXPECT_EQ(wrongInEndBox, 0) << "in " << tally.endBoxes << " end boxes";
  EXPECT_GT(tally.boxes, 1000);
  EXPECT_GT(tally.endBoxes, 100);
  EXPECT_GT(tally.outsideOtherStep, tally.boxes);
}

}  // namespace
}  // namespace tessellum
