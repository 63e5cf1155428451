// Runs a point's arithmetic in the environment the formulas are written for,
// whatever floating-point state the host's thread is in, and leaves the thread
// its state.
//
// All of the point path's arithmetic is SSE2, steered by MXCSR alone: nothing
// that CalcPointFloat reaches executes an x87 or MMX instruction
// (scripts/check_point_path.py proves it on the built DLL), so the x87 control
// word, status word and register stack can neither change a count nor be
// changed by one, and the guard never reads or touches them.  The formulas
// need rounding to nearest, no flush-to-zero, no denormals-are-zero, and no
// trap: every exception they raise must deliver its masked default result.
//
// MXCSR's control bits (masks, rounding, FTZ, DAZ) alone decide, in three
// cases; what each leaves in the caller's flags is the contract's
// (tessellum.h, CalcPointFloat):
//  - The default, 0x1F80 on the control bits (MSVC's, MinGW's and classic
//    Delphi runtimes' threads): compute as we are, at the cost of one stmxcsr
//    and a compare.  Every exception is masked, so none traps; taking our
//    flags back out would mean writing MXCSR after every point, which costs
//    many times the read.
//  - Rounding to nearest, no FTZ, no DAZ, and only invalid, division by zero
//    or overflow unmasked (current Delphi runtimes: 0x1900): compute as we
//    are where the formula provably raises none of those three: each
//    formula's quiet path, computeQuietly below, decides (for Four Circles
//    and Sierpinski's Triangle a test of the point's bits beforehand, by
//    lemmas F5 and S11 of their folders; for Apollo Circles checks of its
//    bounds as its descent goes, giving up before any operation they do not
//    cover: formulas/apollo_circles/quiet_descent.h, lemma C15).  No unmasked exception is
//    raised, so none traps; the masked ones deliver their default results,
//    and the arithmetic rounds as in the default state, so the count is the
//    same.  What has no proof, or gives up, takes the third case.
//  - Anything else (another rounding, FTZ, DAZ, underflow or denormal
//    unmasked, or a point without a proof): load the default and, on return,
//    the caller's MXCSR as it was, control bits and sticky flags bit for bit.
//    Loading the default clears the flags, so ours are dropped and none of
//    the caller's can change meanwhile; with every exception masked nothing
//    traps.
#pragma once

#include <cstdint>

#if !defined(__i386__) && !defined(__x86_64__)
#error "the floating-point environment is handled for x86 processors only"
#endif

namespace tessellum {

namespace fpenv {

// MXCSR: denormals-are-zero (6), the masks (7-12), rounding (13-14) and
// flush-to-zero (15) steer arithmetic; bits 0-5 are the sticky flags.
constexpr uint32_t kMxcsrControlBits = 0xFFC0;
constexpr uint32_t kMxcsrDefault = 0x1F80;  // all masked, to nearest, no FTZ/DAZ
// The masks of invalid operation (7), division by zero (9) and overflow (10).
constexpr uint32_t kMxcsrQuietlyHandledMasks = 0x0680;

inline void StoreMxcsr(uint32_t& mxcsr) { __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr)); }

inline void LoadMxcsr(const uint32_t& mxcsr) { __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr) : "memory"); }

// The default, loaded from constant memory: a value stored to the stack just
// before ldmxcsr, into the slot that stmxcsr had just filled, makes the load
// wait on the store on this kind of processor.  The caller's value is loaded
// back from that slot as stmxcsr left it.
inline constexpr uint32_t kMxcsrDefaultInMemory = kMxcsrDefault;

}  // namespace fpenv

// Calls compute() in the default environment and returns its count.  Where
// the caller unmasks no more than invalid, division by zero and overflow,
// computeQuietly(count) is tried first: it sets the count that compute()
// would return and answers true, raising none of those three, or answers
// false before any operation that could raise one.  Whatever masked flags it
// raised before giving up go with the switch below, which gives the caller
// back its MXCSR as it was.  The "memory" clobbers keep the formula's loads
// of the request after the switch; the empty statement that takes the count
// keeps every operation the count depends on before the restoring load.
template <typename Compute, typename ComputeQuietly>
int32_t InDefaultFloatingPointEnvironment(Compute compute, ComputeQuietly computeQuietly) {
  using namespace fpenv;
  uint32_t callerMxcsr;
  StoreMxcsr(callerMxcsr);
  const uint32_t callerControl = callerMxcsr & kMxcsrControlBits;
  if (callerControl == kMxcsrDefault) return compute();
  if ((callerControl | kMxcsrQuietlyHandledMasks) == kMxcsrDefault) {
    int32_t count;
    if (computeQuietly(count)) return count;
  }

  LoadMxcsr(kMxcsrDefaultInMemory);
  int32_t count = compute();
  __asm__ __volatile__("" : "+r"(count) : : "memory");
  LoadMxcsr(callerMxcsr);
  return count;
}

}  // namespace tessellum
