// Prints the arguments on which the model twin (model_twin.py) compares the
// proofs' models with the code, and what the code computes for each:
//   x hi lo decided
// as C hexadecimal floats (decided 1 or 0), where hi + lo is the fast
// approximation (SinApproximation or AcosApproximation) and decided is
// whether its rounding test let it through (FastSin or FastAcos); for the
// arc-sine step of the arc-cosine (AsinApproximation),
//   wh wl hi lo
//
//   model_twin_cases sin|acos|asin
//
// The arguments: random ones over each function's fast domain, edges of its
// cases, every half-way point between the arc-sine's steps and between the
// sine's table rows (with the doubles beside them), and arguments whose
// approximation lies near a rounding boundary, where the rounding test's
// decision depends on every bit of its bound.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "correctly_rounded_parts.h"

namespace {

namespace cr = tessellum::correctly_rounded;

constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;

double Uniform(std::mt19937_64& g, double low, double high) { return std::uniform_real_distribution<double>(low, high)(g); }

// u 2^-k, u uniform in [1, 2), k uniform in [0, maxK].
double Logarithmic(std::mt19937_64& g, int minK, int maxK) {
  return std::ldexp(Uniform(g, 1.0, 2.0), -std::uniform_int_distribution<int>(minK, maxK)(g));
}

// v and the doubles `steps` on either side of it.
void AddAround(std::vector<double>& xs, double v, int steps) {
  double below = v, above = v;
  xs.push_back(v);
  for (int i = 0; i < steps; ++i) {
    below = std::nextafter(below, -INFINITY);
    above = std::nextafter(above, INFINITY);
    xs.push_back(below);
    xs.push_back(above);
  }
}

// How far hi + lo is from the nearest midpoint between hi and a neighbour,
// relative to |hi|.
double DistanceToMidpoint(cr::DoubleDouble v) {
  const double a = std::fabs(v.hi);
  const double l = std::signbit(v.hi) ? -v.lo : v.lo;
  const double up = (std::nextafter(a, INFINITY) - a) / 2;
  const double down = (a - std::nextafter(a, 0.0)) / 2;
  return std::fmin(std::fabs(l - up), std::fabs(l + down)) / a;
}

// Arguments drawn by `draw` whose approximation lies within 2^-63 of a
// midpoint: near the rounding test's bound of 2^-66 or 2^-67.
template <typename Draw, typename Approximate>
void AddNearMidpoints(std::vector<double>& xs, std::mt19937_64& g, Draw draw, Approximate approximate, int wanted) {
  for (int tries = 0; tries < 4000000 && wanted > 0; ++tries) {
    const double x = draw(g);
    if (DistanceToMidpoint(approximate(x)) < 0x1p-63) {
      xs.push_back(x);
      --wanted;
    }
  }
}

std::vector<double> SineArguments() {
  std::mt19937_64 g(29);
  std::vector<double> xs;
  for (int i = 0; i < 1500; ++i) xs.push_back(Uniform(g, 0x1p-26, kPiHi));
  for (int i = 0; i < 500; ++i) xs.push_back(Logarithmic(g, 0, 25));
  for (int i = 0; i < 300; ++i) xs.push_back(kHalfPiHi + Uniform(g, -0x1p-20, 0x1p-20));
  for (int i = 0; i < 300; ++i) xs.push_back(kPiHi - Logarithmic(g, 2, 50));
  // The table's half-way points j pi/512 + pi/1024, where the row changes,
  // on either side of pi/2 (there b = pi - |x|).
  for (int j = 0; j < 256; ++j) {
    const double halfWay = (j + 0.5) * (kPiHi / 512);
    AddAround(xs, halfWay, 1);
    AddAround(xs, kPiHi - halfWay, 1);
  }
  for (const double edge : {0x1p-26, kHalfPiHi, kPiHi}) AddAround(xs, edge, 2);
  AddNearMidpoints(
      xs, g, [](std::mt19937_64& r) { return Uniform(r, 0x1p-26, kPiHi); }, cr::SinApproximation, 600);
  AddNearMidpoints(
      xs, g, [](std::mt19937_64& r) { return Logarithmic(r, 0, 25); }, cr::SinApproximation, 200);
  for (double& x : xs) x = std::fmin(x, kPiHi);
  const size_t count = xs.size();
  for (size_t i = 0; i < count; i += 2) xs.push_back(-xs[i]);
  return xs;
}

std::vector<double> ArcCosineArguments() {
  std::mt19937_64 g(2929);
  std::vector<double> xs;
  for (int i = 0; i < 1500; ++i) xs.push_back(Uniform(g, -1.0, 1.0));
  for (int i = 0; i < 400; ++i) xs.push_back(Logarithmic(g, 1, 55));
  for (int i = 0; i < 400; ++i) xs.push_back(1.0 - Logarithmic(g, 2, 53));
  // The half-way points (k + 1/2)/256 of the arc-sine's steps, reached at
  // w = |x| for |x| <= 1/2 and at w = sqrt((1 - |x|)/2) above.
  for (int k = 0; k < 128; ++k) {
    const double w = (k + 0.5) / 256;
    AddAround(xs, w, 1);
    AddAround(xs, 1.0 - 2.0 * w * w, 2);
  }
  for (const double edge : {0x1p-55, 0.5, 0x1.fffffffffffffp-1}) AddAround(xs, edge, 2);
  AddNearMidpoints(
      xs, g, [](std::mt19937_64& r) { return Uniform(r, -1.0, 1.0); }, cr::AcosApproximation, 800);
  std::vector<double> inDomain;
  for (const double x : xs) {
    if (std::fabs(x) >= 0x1p-55 && std::fabs(x) < 1.0) inDomain.push_back(x);
  }
  const size_t count = inDomain.size();
  for (size_t i = 0; i < count; i += 2) inDomain.push_back(-inDomain[i]);
  return inDomain;
}

// The arc-sine step on its own, with a low part wl of either sign, as the
// square root's correction gives it: the order of the low part's sums shows
// in its last bits, which the arc-cosine's sums with pi or pi/2 round away.
// Besides random steps, steps within 2^-19 of each row's c, with wl zero or
// below 2^-60 wh: there the tail is too small to round the low part's last
// bits away, and in some rows (1, 8, 64, 124 to 126) its sums round, so that
// their order shows in the result.
void PrintArcSineCases() {
  std::mt19937_64 g(292929);
  const auto print = [](double wh, double wl) {
    const cr::DoubleDouble v = cr::AsinApproximation(wh, wl);
    std::printf("%a %a %a %a\n", wh, wl, v.hi, v.lo);
  };
  for (int i = 0; i < 6000; ++i) {
    const double wh = i % 3 == 0 ? Logarithmic(g, 2, 55) : Uniform(g, 0x1p-55, 0.5);
    print(wh, i % 4 == 0 ? 0.0 : wh * Uniform(g, -0x1p-53, 0x1p-53));
  }
  for (int k = 1; k <= 128; ++k) {
    for (int i = 0; i < 48; ++i) {
      const double h = Logarithmic(g, 20, 54);
      const double wh = k * 0x1p-8 + (i % 2 == 0 ? -h : h);
      if (wh > 0.5) continue;
      print(wh, i % 4 < 2 ? 0.0 : wh * Uniform(g, -0x1p-60, 0x1p-60));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool sine = argc == 2 && std::strcmp(argv[1], "sin") == 0;
  if (argc == 2 && std::strcmp(argv[1], "asin") == 0) {
    PrintArcSineCases();
    return 0;
  }
  if (argc != 2 || (!sine && std::strcmp(argv[1], "acos") != 0)) {
    std::fprintf(stderr, "usage: model_twin_cases sin|acos|asin\n");
    return 2;
  }
  for (const double x : sine ? SineArguments() : ArcCosineArguments()) {
    const cr::DoubleDouble v = sine ? cr::SinApproximation(x) : cr::AcosApproximation(x);
    double rounded;
    const bool decided = sine ? cr::FastSin(x, rounded) : cr::FastAcos(x, rounded);
    std::printf("%a %a %a %d\n", x, v.hi, v.lo, decided ? 1 : 0);
  }
  return 0;
}
