// The three point routines.  Each is a pure function of the point, the
// iteration limit and (for Apollo Circles) the three radii: its count depends
// on nothing else.  None allocates or reads a mutable variable but the memo
// that its caller may hand it, in which Sierpinski's Triangle and Apollo
// Circles keep their last descent.  Each returns at most maxIterations, and
// maxIterations itself when that is 0 or less.
//
// What a caller must provide, as the exports do (plugin/exports.cpp and
// plugin/floating_point_environment.h):
//  - The arithmetic the counts are written for: SSE2 doubles, each operation
//    rounded to nearest on its own (MXCSR rounding to nearest, no
//    flush-to-zero, no denormals-are-zero), and every exception masked, so
//    that each delivers its default result.
//  - That environment unchanged for the whole of a call, and the same in
//    every call that hands in the same memo: what a memo keeps is exactly
//    what a recomputation would give only in the environment it was computed
//    in.
//  - A memo used by one call at a time (one per thread), zeroed before its
//    first use, emptied by Forget after a call that never returned (its
//    thread killed in the middle of a point), and else left as the routines
//    left it; its contents are the routines' own.
#pragma once

#include <cstdint>

// The calls within a formula that a point's path takes out of line: on i686
// their arguments travel in registers (the doubles in SSE registers), since
// the stack's stores and loads would be most of what such a call costs, and a
// double stored in two halves and loaded whole waits for both stores.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#define TESSELLUM_ARGUMENTS_IN_REGISTERS __attribute__((regparm(3), sseregparm))
#else
#define TESSELLUM_ARGUMENTS_IN_REGISTERS
#endif

namespace tessellum {

int32_t CalcFourCircles(double pointX, double pointY, int32_t maxIterations);

// What one caller's last descent left (sierpinski/sierpinski_memo.h).
struct SierpinskiMemo;

// The same count with the caller's memo of its last descent as without: the
// descent takes up where that one's path still holds the point, and leaves
// its own path in the memo.  A null memo counts as the call without one.
// sierpinski::CountWithKeptPath (sierpinski/sierpinski_kept.h) is the same
// call, inline for the module's point path.
int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations);
int32_t CalcSierpinski(double pointX, double pointY, int32_t maxIterations, SierpinskiMemo* memo);

// Makes a memo know nothing, whatever a call cut short left in it.
void Forget(SierpinskiMemo& memo);

struct ApolloRadii {
  double radius1;
  double radius2;
  double radius3;
};

// What the previous points of one caller computed (apollo_circles/apollo_level.h).
struct ApolloMemo;

// The counts of CalcApolloCircles below, out of line; the radii are read
// where the caller has them.
TESSELLUM_ARGUMENTS_IN_REGISTERS int32_t CountApolloCirclesWithMemo(double pointX, double pointY,
                                                                    int32_t maxIterations, const ApolloRadii& radii,
                                                                    ApolloMemo* memo);
int32_t CountApolloCirclesWithoutMemo(double pointX, double pointY, int32_t maxIterations, const ApolloRadii& radii);

void Forget(ApolloMemo& memo);

// With a memo, the point reuses what the caller's earlier points computed and
// leaves what it computes for the next; without one (null), everything is
// computed afresh.  The count is the same either way.  Inline, so that the
// caller's radii reach the count without a copy in between: on i686 a copy
// stored the last radius in two halves, which its whole load then waited for.
inline int32_t CalcApolloCircles(double pointX, double pointY, int32_t maxIterations, ApolloRadii radii,
                                 ApolloMemo* memo) {
  if (memo != nullptr) return CountApolloCirclesWithMemo(pointX, pointY, maxIterations, radii, memo);
  return CountApolloCirclesWithoutMemo(pointX, pointY, maxIterations, radii);
}

}  // namespace tessellum
