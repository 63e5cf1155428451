// Arc-cosine and sine rounded correctly to nearest, in plain SSE2 double
// arithmetic of our own: the same bits in the Windows module and the native
// one, whatever C runtime the process carries and whatever the x87 state of
// the calling thread.
//
// Neither raises the invalid, zero-divide or overflow exception for any
// argument, NaNs and infinities included: a NaN answer is a constant, never
// the result of an operation, and the argument is tested through its bits.
// They may raise inexact and, for a tiny argument of the sine, underflow.
// They assume round to nearest, no flush-to-zero and no denormals-are-zero.
#pragma once

namespace tessellum {

// asin(1) = pi/2 rounded to nearest, 0x3FF921FB54442D18.
inline constexpr double kAsinOfOne = 0x1.921fb54442d18p+0;

namespace correctly_rounded {

// The two functions below, out of line.  Their results come back through a
// reference: on i686 a function returns a double on the x87 stack, and
// nothing that a point's count reaches may execute an x87 instruction.
void Acos(double x, double& result);
void Sin(double x, double& result);

}  // namespace correctly_rounded

// acos(x) rounded to nearest for x in [-1, 1]: 0 at 1, the double nearest pi
// at -1, the double nearest pi/2 (0x3FF921FB54442D18) near 0.  A quiet NaN for
// |x| > 1 and for NaN.
[[gnu::always_inline]] inline double CorrectlyRoundedAcos(double x) {
  double result;
  correctly_rounded::Acos(x, result);
  return result;
}

// sin(x) rounded to nearest for |x| <= 0x400921FB54442D18 (the double nearest
// pi, below pi), which holds every argument Apollo Circles hands it.  A quiet
// NaN beyond, for infinities and for NaN.
[[gnu::always_inline]] inline double CorrectlyRoundedSin(double x) {
  double result;
  correctly_rounded::Sin(x, result);
  return result;
}

}  // namespace tessellum
