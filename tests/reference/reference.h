// The literal implementation of the three formulas and of the tangent circle,
// kept as the oracle that the product's restructured formulas are compared
// with: every expression follows the written arithmetic line by line, with its
// grouping, and nothing is reused.  It shares only the value types with the
// product.  Do not optimise it.
#pragma once

#include <cstdint>
#include <functional>

#include "apollo_circles/tangent_circle.h"
#include "formulas.h"

namespace tessellum::reference {

int32_t CalcFourCircles(double pointX, double pointY, int32_t maxIterations);

int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations);

int32_t CalcApolloCircles(double pointX, double pointY, int32_t maxIterations, ApolloRadii radii);

// The arc-cosine and sine that Apollo Circles places its third circle with:
// by default the product's correctly rounded ones; a test may hand in another
// correctly rounded pair (MPFR's) as an independent oracle of the maths.
struct Trigonometry {
  double (*acos)(double);
  double (*sin)(double);
};
extern const Trigonometry kProductTrigonometry;

int32_t CalcApolloCircles(double pointX, double pointY, int32_t maxIterations, ApolloRadii radii,
                          const Trigonometry& trigonometry);

Circle InnerTangentCircle(Circle first, Circle second, Circle third);

// How many levels the descents of CalcFourCircles and CalcSierpinski test for
// the point, the last, failing one included: what the benchmarks state their
// times per level in.
int32_t FourCirclesLevels(double pointX, double pointY, int32_t maxIterations);
int32_t SierpinskiLevels(double pointX, double pointY, int32_t maxIterations);

// The geometry of Apollo Circles, for tests that aim at its rims and corners.
struct Point {
  double x;
  double y;
};

struct StartingGap {
  Circle circle1;
  Circle circle2;
  Circle circle3;
};

// The three starting circles, moved so that the first inner circle is centred
// at the origin.
StartingGap MovedStartingCircles(ApolloRadii radii, const Trigonometry& trigonometry = kProductTrigonometry);

// The point of the rim of `on` that faces the centre of `from`.
Point TangencyPoint(Circle from, Circle on);

// Replaces the gap (a, b, c), whose inner circle is d, by its smaller gap
// `choice`: 0 for (a, b, d), 1 for (a, c, d), 2 for (b, c, d), each in the
// order the descent passes them on.
inline void EnterSmallerGap(Circle& a, Circle& b, Circle& c, Circle d, int choice) {
  if (choice == 2) a = b;
  if (choice >= 1) b = c;
  c = d;
}

// CalcApolloCircles, calling enteredGap(a, b, c) for every gap that its
// descent enters, in order, the starting gap first.
int32_t CalcApolloCirclesWatched(double pointX, double pointY, int32_t maxIterations, ApolloRadii radii,
                                 const std::function<void(Circle, Circle, Circle)>& enteredGap);

// Where the descent of CalcApolloCircles for the point enters again, bit for
// bit, a gap it entered before: `start` gaps are entered before the first
// that recurs (the starting gap is the first entered), and from there the
// gaps repeat with `period`.  Both 0 when none of the first `levels` gaps
// recurs, or the descent ends before.
struct DescentCycle {
  int64_t start;
  int64_t period;
};
DescentCycle FindDescentCycle(double pointX, double pointY, ApolloRadii radii, int32_t levels);

}  // namespace tessellum::reference
