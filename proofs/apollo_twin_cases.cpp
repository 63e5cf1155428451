// Prints what Apollo Circles' box checks compute where lemma C18 (3)'s model
// speaks, for the model twin (formula_twins.py C18).  The checks' own source
// is compiled into this program, so that its internal functions are called
// as they are; one record a line, values as C hexadecimal floats:
//   level px py lx ly dx dy dr entered knowsCD tAD tBD tCD tAB tAC tBC room
//       a level (its inner circle d, its tangency points), the point p and
//       the point before it, l, and RoomOutside(d, p)
//   triangle k e2x e2y e3x e3y cv u w sum roomInside roomOutside
//       its smaller gap k's triangle (GapTriangleOf), SlopesOf, and
//       RoomInside and RoomOutside at p
//   square h built xLow xHigh yLow yHigh       SquareAbout(p, l, h)
//   sides k firstLow firstHigh secondLow secondHigh thirdLow thirdHigh holds fails
//       SidesOverBox over that square, HoldsThroughout, FailsThroughout
//   circle outside inside nearest lowLow highLow lowHigh highHigh
//       OutsideThroughout and InsideThroughout of d over that square, and
//       SquaredDistance from d's centre at the square's point nearest it
//       and at its corners
//   build built xLow xHigh yLow yHigh          BuildBox(level, p, l)
//   end built xLow xHigh yLow yHigh            BuildEndBox(level, p, l)
// The levels: those that real descents keep, on several packings, about the
// points where the kept boxes are tested (tests/kept_boxes_test.cpp), and
// made-up ones, with points beside their triangles' edges and the inner
// circle's rim, also scaled to the bounds within which boxes are built.
#include "apollo_circles/apollo_boxes.cpp"

#include <cstdio>
#include <memory>
#include <random>

#include "formulas.h"

namespace {

using namespace tessellum;
using namespace tessellum::apollo;

void PrintPoint(Point p) { std::printf(" %a %a", p.x, p.y); }

void PrintBox(const char* tag, bool built, const take_up::Box& box) {
  std::printf("%s %d %a %a %a %a\n", tag, built ? 1 : 0, box.xLow, box.xHigh, box.yLow, box.yHigh);
}

void PrintLevel(const Level& level, Point p, Point last) {
  const bool knowsCD = (level.known & kKnowsCD) != 0;
  std::printf("level");
  PrintPoint(p);
  PrintPoint(last);
  std::printf(" %a %a %a %d %d", level.d.x, level.d.y, level.d.radius, level.entered, knowsCD ? 1 : 0);
  for (const Point t : {level.tAD, level.tBD, knowsCD ? level.tCD : Point{}, level.gap.tAB, level.gap.tAC,
                        level.gap.tBC}) {
    PrintPoint(t);
  }
  std::printf(" %d\n", RoomOutside(level.d, p));
  const Point corners[3][3] = {{level.tAD, level.tBD, level.gap.tAB},
                               {level.tAD, level.tCD, level.gap.tAC},
                               {level.tBD, level.tCD, level.gap.tBC}};
  GapTriangle triangles[3];
  bool made[3] = {};
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && !knowsCD) break;
    if (!InBounds(corners[k][0]) || !InBounds(corners[k][1]) || !InBounds(corners[k][2]) || !InBounds(p)) continue;
    triangles[k] = GapTriangleOf(corners[k][0], corners[k][1], corners[k][2]);
    made[k] = true;
    const GapTriangle& t = triangles[k];
    const Slopes slopes = SlopesOf(t);
    std::printf("triangle %d %a %a %a %a %a %a %a %a %d %d\n", k, t.edge2X, t.edge2Y, t.edge3X, t.edge3Y, t.cv,
                slopes.u, slopes.w, slopes.sum, RoomInside(t, p), RoomOutside(t, p));
  }
  for (const int room : {-6, -14, -26, -40}) {
    const double scale = std::fmax(std::fabs(p.x), std::fabs(p.y));
    const double halfWidth = std::ldexp(1.0, room + (scale > 1.0 ? std::ilogb(scale) : 0));
    take_up::Box square{};
    const bool built = take_up::SquareAbout(p, last, halfWidth, square);
    std::printf("square %a", halfWidth);
    PrintBox("", built, square);
    if (!built) continue;
    for (int k = 0; k < 3; ++k) {
      if (!made[k]) continue;
      const SidesOver sides = SidesOverBox(triangles[k], square);
      std::printf("sides %d %a %a %a %a %a %a %d %d\n", k, sides.first.low, sides.first.high, sides.second.low,
                  sides.second.high, sides.third.low, sides.third.high, HoldsThroughout(triangles[k], square) ? 1 : 0,
                  FailsThroughout(triangles[k], square) ? 1 : 0);
    }
    const Circle d = level.d;
    std::printf("circle %d %d", OutsideThroughout(d, square) ? 1 : 0, InsideThroughout(d, square) ? 1 : 0);
    for (const Point q : {Point{Clamped(d.x, square.xLow, square.xHigh), Clamped(d.y, square.yLow, square.yHigh)},
                          Point{square.xLow, square.yLow}, Point{square.xHigh, square.yLow},
                          Point{square.xLow, square.yHigh}, Point{square.xHigh, square.yHigh}}) {
      std::printf(" %a", SquaredDistance(d, q));
    }
    std::printf("\n");
  }
  take_up::Box box{};
  if (level.entered >= 1) {
    const bool built = PathLevels::BuildBox(level, p, last, box);
    PrintBox("build", built, box);
  }
  box = take_up::Box{};
  const bool ends = PathLevels::BuildEndBox(level, p, last, box);
  PrintBox("end", ends, box);
}

// The levels a real descent keeps: the point counted twice with a fresh
// memo, whose path then holds them with all the values its tests computed;
// every `stride`-th level is printed, with the point itself and a point
// before it a little away.
void PrintKeptLevels(Point p, ApolloRadii radii, std::mt19937_64& g, int stride) {
  const auto memo = std::make_unique<ApolloMemo>();
  CalcApolloCircles(p.x, p.y, 1000, radii, memo.get());
  CalcApolloCircles(p.x, p.y, 1000, radii, memo.get());
  const KeptPath& path = memo->path;
  for (int32_t i = int32_t(g() % uint64_t(stride)); i < path.kept; i += stride) {
    if ((path.levels[i].known & kKnowsFirstPair) == 0) continue;
    const Point last = i % 2 == 0 ? p : Point{p.x + std::ldexp(1.0, -30 - int(g() % 20)), p.y};
    PrintLevel(path.levels[i], p, last);
  }
}

// The step of a point by a level's tests in their order, on its own values.
int32_t StepAt(const Level& level, Point q) {
  if (IsInside(level.d, q)) return 0;
  if (PointInGapTriangle(level.tAD, level.tBD, level.gap.tAB, q)) return 1;
  if (PointInGapTriangle(level.tAD, level.tCD, level.gap.tAC, q)) return 2;
  if (PointInGapTriangle(level.tBD, level.tCD, level.gap.tBC, q)) return 3;
  return -1;
}

// Made-up levels as in tests/kept_boxes_test.cpp, at scale 1 and scaled by
// 2^60 and 2^63, towards and past the bounds.
void PrintMadeUpLevels(std::mt19937_64& g, int count) {
  std::uniform_real_distribution<double> plane(-1.0, 1.0), unit(0.0, 1.0);
  for (int made = 0; made < count; ++made) {
    const double scale = made % 4 == 0 ? 0x1p60 : (made % 8 == 1 ? 0x1p63 : 1.0);
    const auto anywhere = [&] { return Point{scale * plane(g), scale * plane(g)}; };
    Level level{};
    level.tAD = anywhere(), level.tBD = anywhere(), level.tCD = anywhere();
    level.gap.tAB = anywhere(), level.gap.tAC = anywhere(), level.gap.tBC = anywhere();
    const Point centre = anywhere();
    level.d = Circle{centre.x, centre.y, scale * (0.05 + 0.4 * unit(g))};
    level.known = kKnowsFirstPair | kKnowsCD;
    const Point corners[3][3] = {{level.tAD, level.tBD, level.gap.tAB},
                                 {level.tAD, level.tCD, level.gap.tAC},
                                 {level.tBD, level.tCD, level.gap.tBC}};
    const auto& triangle = corners[g() % 3];
    const int edge = int(g() % 3);
    const Point from = triangle[edge], to = triangle[(edge + 1) % 3], opposite = triangle[(edge + 2) % 3];
    const double along = unit(g), off = std::ldexp(plane(g), -int(g() % 40));
    Point p{from.x + along * (to.x - from.x), from.y + along * (to.y - from.y)};
    p = Point{p.x + off * (opposite.x - p.x), p.y + off * (opposite.y - p.y)};
    if (g() % 4 == 0) {
      const double angle = 6.283185307179586 * unit(g), r = level.d.radius * (1.0 + off);
      p = Point{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
    }
    const int32_t step = StepAt(level, p);
    level.entered = step > 0 ? step : 0;
    PrintLevel(level, p, p);
  }
}

}  // namespace

int main() {
  std::mt19937_64 g(1818);
  // The radii a new parameter block holds.
  const ApolloRadii defaults{0.945, 0.625, 0.375};
  struct Seed {
    ApolloRadii radii;
    Point point;
  };
  const Seed seeds[] = {
      {defaults, {-0.036985331645101975, 0.09195348009873582}},
      {defaults, {0.035483739253714154, -0.11074522813182643}},
      {defaults, {-0.2, 0.3}},
      {{2.0, 0.01, 1.0}, {0.0, 0.0}},
      {defaults, {0.109153, 0.055015}},
      {{1.0, 1.0, 1.0}, {0.01, 0.02}},
      {{0.5, 0.3, 0.2}, {-0.05, 0.01}},
      {{1e3, 1.0, 0.5}, {0.3, -0.2}},
  };
  std::uniform_real_distribution<double> near(-1e-4, 1e-4);
  for (const Seed& seed : seeds) {
    PrintKeptLevels(seed.point, seed.radii, g, 1);
    for (int i = 0; i < 8; ++i) {
      PrintKeptLevels(Point{seed.point.x + near(g), seed.point.y + near(g)}, seed.radii, g, 2);
    }
  }
  PrintMadeUpLevels(g, 120);
  return 0;
}
