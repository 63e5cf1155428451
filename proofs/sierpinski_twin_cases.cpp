// Prints what Sierpinski's Triangle computes where its proofs' models speak,
// for the model twin (formula_twins.py sierpinski).  The descent's own source
// is compiled into this program, so that its internal levels and tests are
// called as they are, with the same operations; one record a line, values as
// C hexadecimal floats:
//   descent x y limit count  E F c ...   a descent, and after each level it
//                                       passed (level 0 on), the triangle's
//                                       apex and the count (lemmas S3, S8)
//   products dy holding failing         HoldingRun and FailingRun (lemma S5)
//   slope dy dx halfWidth halfHeight holds
//                                       SlopeTest of a written level (S4, S5)
//   lower x dy bandFloor quarter E step E' far
//                                       LowerHalves of a fast level, and
//                                       IsFarRight of its run (S5, S7)
//   margin x y E F level baseFloor passes
//                                       HoldsWithMargin at a kept triangle
//                                       (lemma S8 (3)); each follows the
//                                       descent of the point whose memo kept
//                                       it, and a point that passes is
//                                       followed by its own descent (S8)
// The cases: descents of random points, of grids one unit in the last place
// apart about deep triangles and the lower-right corner, and down chains of
// top halves; rises over the whole fast range and below it, at each level
// kind, with runs at the thresholds and the doubles beside them; points at
// the far-right bound; and points at the margin test's two bounds about
// kept triangles of real paths.
#include "sierpinski/sierpinski.cpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace tessellum;
using namespace tessellum::sierpinski;

struct Entry {
  double apexX;
  double apexY;
  int32_t count;
};

// The descent's own record of the levels it passes, as a memo would keep
// them, at every level.
struct Trace {
  std::vector<Entry>* entries;
  void Entered(double apexX, double apexY, int32_t count) { entries->push_back({apexX, apexY, count}); }
  int32_t Leave(int32_t result) const { return result; }
};

double Uniform(std::mt19937_64& g, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(g);
}

double Nudged(double v, int ulps) {
  for (; ulps > 0; --ulps) v = std::nextafter(v, INFINITY);
  for (; ulps < 0; ++ulps) v = std::nextafter(v, -INFINITY);
  return v;
}

// The descent from the start, level 0 by FullLevel and the fast levels
// traced, in the code's own order.
std::vector<Entry> PrintDescent(const char* tag, double x, double y, int32_t limit) {
  std::vector<Entry> entries;
  Triangle start = StartTriangle();
  const int32_t first = FullLevel(x, y, start);
  if (first != 0) entries.push_back({start.apexX, start.apexY, first});
  const int32_t count = limit <= 0 ? limit : DescendFromStart(x, y, limit, Trace{&entries});
  std::printf("%s %a %a %d %d", tag, x, y, limit, count);
  for (const Entry& e : entries) std::printf(" %a %a %d", e.apexX, e.apexY, e.count);
  std::printf("\n");
  return entries;
}

// The triangle `depth` levels down a random path, by the descent's
// arithmetic; the path's first steps are `first`, then random ones.
Triangle RandomTriangle(std::mt19937_64& g, int depth, std::vector<int> first = {}) {
  Triangle t = StartTriangle();
  for (int level = 0; level < depth; ++level) {
    const int step = size_t(level) < first.size() ? first[size_t(level)] : int(g() % 3);
    if (step != 0) {
      t.apexX = step == 1 ? t.apexX - t.width * 0.25 : t.apexX + t.width * 0.25;
      t.apexY = t.apexY - t.height * 0.5;
    }
    t.width = t.width * 0.5;
    t.height = t.height * 0.5;
  }
  return t;
}

void PrintDescents(std::mt19937_64& g) {
  for (int i = 0; i < 300; ++i) PrintDescent("descent", Uniform(g, -2.0, 2.0), Uniform(g, -1.75, 1.75), 1000);
  // One unit in the last place apart: about the lower-right corner, and about
  // triangles 48 levels down, where the apexes' rounding reaches the widths.
  const auto grid = [](double cx, double cy, int n) {
    const double ux = std::nextafter(std::fabs(cx), INFINITY) - std::fabs(cx);
    const double uy = std::nextafter(std::fabs(cy), INFINITY) - std::fabs(cy);
    for (int i = -n; i <= n; ++i) {
      for (int j = -n; j <= n; ++j) PrintDescent("descent", cx + i * 3 * ux, cy + j * 3 * uy, 5000);
    }
  };
  grid(2.0 - 0x1p-48, -std::sqrt(3.0) + 0x1p-49, 3);
  for (int path = 0; path < 12; ++path) {
    const Triangle t = RandomTriangle(g, 48);
    grid(t.apexX, t.apexY - t.height * 0.5, 1);
  }
  // Down the top halves below the start's lower apexes, to the subnormal
  // heights.
  for (const double apexX : {-1.0, 1.0}) {
    for (const double dy : {-1e-300, -0x1p-1030}) PrintDescent("descent", apexX, dy, 3000);
  }
}

// Rises over the fast range, at its floor and below it, with runs at both
// thresholds, at the rise (lemma S4) and between them.
std::vector<double> Rises(std::mt19937_64& g) {
  std::vector<double> rises;
  for (int i = 0; i < 60; ++i) rises.push_back(std::ldexp(Uniform(g, 1.0, 2.0), -int(g() % 1001)));
  for (int k = -2; k <= 2; ++k) rises.push_back(Nudged(kSmallestFastRise, k));
  for (int i = 0; i < 10; ++i) rises.push_back(std::ldexp(Uniform(g, 1.0, 2.0), -1001 - int(g() % 73)));
  rises.push_back(0x1p-1074);
  rises.push_back(std::nextafter(4.0, 0.0));
  return rises;
}

std::vector<double> Runs(std::mt19937_64& g, double dy) {
  std::vector<double> runs;
  for (const double edge : {HoldingRun(dy), FailingRun(dy), -dy}) {
    for (int k = -2; k <= 2; ++k) runs.push_back(Nudged(edge, k));
  }
  runs.push_back(Uniform(g, HoldingRun(dy), FailingRun(dy)));
  runs.push_back(0.0);
  return runs;
}

void PrintProductsAndSlopes(std::mt19937_64& g) {
  for (const double rise : Rises(g)) {
    const double dy = -rise;
    std::printf("products %a %a %a\n", dy, HoldingRun(dy), FailingRun(dy));
    // The written levels: level 0 and levels from kFastLevels on, where the
    // rise passes the band test.
    for (const int level : {0, 1000, 1040, 1070}) {
      const double halfWidth = std::ldexp(2.0, -level);
      const double halfHeight = std::ldexp(kStartHeight, -level - 1);
      if (!(dy > -halfHeight)) continue;
      for (const double run : Runs(g, dy)) {
        for (const double dx : {run, -run}) {
          const bool holds = SlopeTest{dy, halfWidth, halfHeight}.Holds(dx);
          std::printf("slope %a %a %a %a %d\n", dy, dx, halfWidth, halfHeight, holds ? 1 : 0);
        }
      }
    }
  }
}

// The lower halves of fast levels, at apexes of random paths and at the
// right edge (apex x 2 - 2^-n), for rises over the fast range and below it
// and for dy >= 0, with points at the far-right bound and at both halves'
// thresholds.
void PrintLowerHalves(std::mt19937_64& g) {
  for (const int level : {1, 5, 47, 53, 60, 999}) {
    const double quarter = std::ldexp(1.0, -level);
    const double bandFloor = std::ldexp(kStartHeight, -level - 1) * -1.0;
    std::vector<double> apexes = {2.0 - 2.0 * quarter, -2.0 + 2.0 * quarter};
    for (int i = 0; i < 2; ++i) apexes.push_back(RandomTriangle(g, level < 60 ? level : 60).apexX);
    for (const double apexX : apexes) {
      std::vector<double> dys = {Nudged(bandFloor, 1), bandFloor * Uniform(g, 0.0, 1.0), -0x1p-1060, 0.0, 0x1p-60};
      for (int k = -1; k <= 1; ++k) dys.push_back(Nudged(-kSmallestFastRise, k));
      for (const double dy : dys) {
        const double right = apexX + quarter, left = apexX - quarter;
        std::vector<double> xs;
        for (const double run : {kFarRight, HoldingRun(dy), FailingRun(dy)}) {
          for (const double from : {right, left}) {
            for (const double side : {1.0, -1.0}) {
              for (int k = -1; k <= 1; ++k) xs.push_back(Nudged(from + side * run, k));
            }
          }
        }
        for (const double x : xs) {
          double newApexX = apexX;
          const int32_t step = LowerHalves(x, dy, bandFloor, quarter, newApexX);
          const bool farRight = IsFarRight(x - (apexX + quarter));
          std::printf("lower %a %a %a %a %a %d %a %d\n", x, dy, bandFloor, quarter, apexX, step, newApexX,
                      farRight ? 1 : 0);
        }
      }
    }
  }
}

// The margin test about the kept triangles of real paths: a point deep in a
// triangle down a random path leaves them in the memo; the points are at the
// test's base bound and at its run bound for rises over the kept triangle,
// with the doubles beside them.  Where a path starts with top halves, its
// kept apex x is 0 and the run bound's point is exact; where it starts with
// the lower-left half and top halves, its apex y is 0 and so is the base
// bound's: there the test's decision turns on the last bit of its bounds.
void PrintMargins(std::mt19937_64& g) {
  for (int path = 0; path < 36; ++path) {
    const int kind = path % 3;
    std::vector<int> first(kind == 0 ? 0 : 20, 0);
    if (kind == 2) first[0] = 1;
    const Triangle t = RandomTriangle(g, 21 + int(g() % 24), first);
    const double px = t.apexX, py = t.apexY - t.height * 0x1p-12;
    SierpinskiMemo memo{};
    CalcSierpinski(px, py, 1000, &memo);
    PrintDescent("descent", px, py, 1000);
    const int32_t deepest = kind == 0 ? memo.keptLevels : std::min(memo.keptLevels, int32_t(first.size()));
    for (int i = 0; i < 4 && deepest >= kFewestLevelsTakenUp; ++i) {
      const int32_t level = kFewestLevelsTakenUp + int32_t(g() % uint64_t(deepest - kFewestLevelsTakenUp + 1));
      const double apexX = memo.apexX[level - 1], apexY = memo.apexY[level - 1];
      const double baseFloor = kKeptLevels.level[level].baseFloor;
      std::vector<std::pair<double, double>> points;
      const double baseY = apexY + baseFloor;
      for (int k = -1; k <= 1; ++k) {
        points.push_back({apexX + Uniform(g, -1.0, 1.0) * 0.1 * -baseFloor, Nudged(baseY, k)});
      }
      for (int j = 0; j < 3; ++j) {
        const double dy = baseFloor * Uniform(g, 0.0, 1.0);
        const double allowance = dy * -kSlope - kResumeMargin;
        if (!(allowance > 0.0)) continue;
        for (const double side : {1.0, -1.0}) {
          for (int k = -1; k <= 1; ++k) points.push_back({Nudged(apexX + side * allowance, k), apexY + dy});
        }
      }
      for (const auto& [x, y] : points) {
        const bool passes = HoldsWithMargin(x, y, apexX, apexY, level);
        std::printf("margin %a %a %a %a %d %a %d\n", x, y, apexX, apexY, level, baseFloor, passes ? 1 : 0);
        if (passes) PrintDescent("resumed", x, y, 1000);
      }
    }
  }
}

}  // namespace

int main() {
  std::mt19937_64 g(2929);
  PrintDescents(g);
  PrintProductsAndSlopes(g);
  PrintLowerHalves(g);
  PrintMargins(g);
  return 0;
}
