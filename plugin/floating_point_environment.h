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
//    and a compare.  Every exception is masked, so none traps, and our flags
//    stay in the caller's MXCSR.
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
// A formula whose quiet points a test of their bits tells, called from a
// thread that keeps MXCSR's control bits as its last call found them
// (Sierpinski's Triangle, whose memo lives in such a thread's state), switches
// first instead, before it knows the caller's MXCSR: to the default, or to the
// second case's bits for a quiet point, as the bits kept say; whatever the
// caller's state, that computes the count, and from a state that has those
// masks it is cheaper than a branch on the value stmxcsr stores.  It then
// gives the caller back its MXCSR as it was, flags included.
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
// The masks of every exception (7-12), all set in the default.
constexpr uint32_t kMxcsrMasks = 0x1F80;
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

// compute() with MXCSR loaded from `environment`, a state it computes in as
// in the default, and on return the caller's MXCSR as it was, control bits
// and sticky flags bit for bit.  The "memory" clobbers keep the formula's
// loads of the request after the switch; the empty statement that takes the
// count keeps every operation the count depends on before the restoring load.
template <typename Compute>
int32_t SwitchedTo(const uint32_t& environment, const uint32_t& callerMxcsr, Compute compute) {
  fpenv::LoadMxcsr(environment);
  int32_t count = compute();
  __asm__ __volatile__("" : "+r"(count) : : "memory");
  fpenv::LoadMxcsr(callerMxcsr);
  return count;
}

// The three cases above for the caller's MXCSR as read.  Where the caller
// unmasks no more than invalid, division by zero and overflow,
// computeQuietly(count) is tried first: it sets the count that compute()
// would return and answers true, raising none of those three, or answers
// false before any operation that could raise one.  Whatever masked flags it
// raised before giving up go with the switch, which gives the caller back its
// MXCSR as it was.
template <typename Compute, typename ComputeQuietly>
int32_t ByCallersMxcsr(const uint32_t& callerMxcsr, Compute compute, ComputeQuietly computeQuietly) {
  using namespace fpenv;
  const uint32_t callerControl = callerMxcsr & kMxcsrControlBits;
  if (callerControl == kMxcsrDefault) return compute();
  if ((callerControl | kMxcsrQuietlyHandledMasks) == kMxcsrDefault) {
    int32_t count;
    if (computeQuietly(count)) return count;
  }
  return SwitchedTo(kMxcsrDefaultInMemory, callerMxcsr, compute);
}

// Calls compute() in the default environment and returns its count.
template <typename Compute, typename ComputeQuietly>
int32_t InDefaultFloatingPointEnvironment(Compute compute, ComputeQuietly computeQuietly) {
  uint32_t callerMxcsr;
  fpenv::StoreMxcsr(callerMxcsr);
  return ByCallersMxcsr(callerMxcsr, compute, computeQuietly);
}

// The same for a formula whose quiet points quietAt() tells beforehand (by a
// test of the point's bits, which no MXCSR affects), called by a thread that
// keeps the control bits of MXCSR as its last call found them (`seenControl`,
// any value at first).  Where the caller's MXCSR is most likely what they
// were, the switch comes first, before that is known: to the default where
// they masked every exception, and to those bits themselves where they are
// one of the states of the quiet points and the point is one, computed as
// computeQuietly would compute it.  Either is right whatever the caller's
// state, and loading a value that changes no mask of the caller's costs
// little; a branch on the value that stmxcsr stores waits for stmxcsr, and
// holds up the whole point behind it.  Elsewhere the three
// cases above decide.  MXCSR's value loaded either way lies in memory that
// nothing has stored to during the call: see kMxcsrDefaultInMemory.
template <typename QuietAt, typename Compute>
int32_t InDefaultFloatingPointEnvironment(uint32_t& seenControl, QuietAt quietAt, Compute compute) {
  using namespace fpenv;
  uint32_t callerMxcsr;
  StoreMxcsr(callerMxcsr);
  int32_t count;
  if ((seenControl & kMxcsrMasks) == kMxcsrMasks) [[likely]] {
    count = SwitchedTo(kMxcsrDefaultInMemory, callerMxcsr, compute);
  } else if ((seenControl | kMxcsrQuietlyHandledMasks) == kMxcsrDefault && quietAt()) {
    count = SwitchedTo(seenControl, callerMxcsr, compute);
  } else {
    count = ByCallersMxcsr(callerMxcsr, compute, [&](int32_t& quietCount) {
      if (!quietAt()) return false;
      quietCount = compute();
      return true;
    });
  }
  seenControl = callerMxcsr & kMxcsrControlBits;
  return count;
}

}  // namespace tessellum
