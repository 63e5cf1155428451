// The two paths of CorrectlyRoundedAcos and CorrectlyRoundedSin, for the test
// that proves each path right on its own.  Not for use elsewhere.
#pragma once

#include "constants.h"
#include "double_double.h"

namespace tessellum::correctly_rounded {

// The fast approximations: sin(x) for 2^-26 <= |x| <= pi, acos(x) for
// 2^-55 <= |x| < 1, within the bounds of constants.h; hi is the nearest
// double to hi + lo.
DoubleDouble SinApproximation(double x);
DoubleDouble AcosApproximation(double x);
// The arc-sine of w = wh + wl on the arc-cosine's half range,
// 2^-55 <= wh <= 1/2 + 2^-53 and |wl| <= 2^-53 wh, within
// kAsinHalfRangeError (Lemmas MA1 and MA3): the step the arc-cosine's fast
// path takes, out of line for its model twin.
DoubleDouble AsinApproximation(double wh, double wl);

// The fast paths: true with the correctly rounded value where the bound
// decides the rounding, false where the exact value may lie on either side of
// a rounding boundary.  Domains as above.
bool FastSin(double x, double& rounded);
bool FastAcos(double x, double& rounded);

// The precise paths, right for every argument of the same domains (the
// result through a reference, as correctly_rounded.h says why).
void PreciseSin(double x, double& rounded);
void PreciseAcos(double x, double& rounded);

}  // namespace tessellum::correctly_rounded
