// Runs a point's arithmetic in the environment the formulas are written for,
// whatever floating-point state the host's thread is in, and hands the thread
// its state back.
//
// Two units compute for us: SSE2 (all of our own arithmetic, steered by MXCSR)
// and, on i686, the x87 unit inside the runtime's sine and arc-cosine (steered
// by the x87 control word).  Both must round to nearest with every exception
// masked, SSE must neither flush nor treat denormals as zero, and the x87 unit
// must round to 53 bits.  A host thread may have any of these changed.
//
// The default state, which is nearly every host's, costs two reads and a
// compare: nothing is changed, and flags that our arithmetic raises (inexact
// nearly always; division by zero and invalid for Sierpinski's points level
// with an apex) stay raised beside the caller's, as its own arithmetic would
// raise them.  All exceptions are masked there, so none of them can trap, and
// taking them back out would mean reading the flags after every point, which
// costs several times as much as the reads here.
// In any other state the unit's control words are switched and, on return,
// both units get the caller's control words and flags back bit for bit: ours
// must go, since on the x87 unit a flag left set under a control word that
// unmasks it traps at the host's next x87 instruction.
#pragma once

#include <cstdint>

#if !defined(__i386__) && !defined(__x86_64__)
#error "the floating-point environment is handled for x86 processors only"
#endif

namespace tessellum {

namespace fpenv {

// x87 control word: precision control (bits 8-9), rounding control (10-11) and
// the six exception masks (0-5).  Infinity control and the reserved bits do
// not steer arithmetic.
constexpr uint16_t kX87ControlBits = 0x0F3F;
constexpr uint16_t kX87Default = 0x027F;  // 53 bits, to nearest, all masked
// x87 status word: the six sticky flags, stack fault and error summary.
constexpr uint16_t kX87FlagBits = 0x00FF;

// MXCSR: denormals-are-zero (6), the masks (7-12), rounding (13-14) and
// flush-to-zero (15) steer arithmetic; bits 0-5 are the sticky flags.
constexpr uint32_t kMxcsrControlBits = 0xFFC0;
constexpr uint32_t kMxcsrDefault = 0x1F80;  // all masked, to nearest, no FTZ/DAZ

// The 28-byte environment that fnstenv stores and fldenv loads, in the 32-bit
// layout that both modes use.
struct X87Environment {
  uint16_t control;
  uint16_t unused0;
  uint16_t status;
  uint16_t unused1;
  uint32_t rest[5];
};
static_assert(sizeof(X87Environment) == 28);

inline uint16_t X87Control() {
  uint16_t control;
  __asm__ __volatile__("fnstcw %0" : "=m"(control));
  return control;
}

inline uint16_t X87Status() {
  uint16_t status;
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  return status;
}

inline uint32_t Mxcsr() {
  uint32_t mxcsr;
  __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr;
}

inline void LoadMxcsr(uint32_t mxcsr) { __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr) : "memory"); }

inline void LoadX87Control(uint16_t control) { __asm__ __volatile__("fldcw %0" : : "m"(control) : "memory"); }

inline void ClearX87Flags() { __asm__ __volatile__("fnclex" : : : "memory"); }

// Gives the x87 unit the caller's control word and flags back.  Without flags
// of the caller's to keep, clearing ours is enough; otherwise they go back in
// through the stored environment (fnstenv masks every exception until fldenv
// loads the caller's control word together with its flags).
inline void RestoreX87(uint16_t callerControl, uint16_t callerStatus) {
  if ((callerStatus & kX87FlagBits) == 0) {
    ClearX87Flags();
    LoadX87Control(callerControl);
    return;
  }
  X87Environment environment;
  __asm__ __volatile__("fnstenv %0" : "=m"(environment) : : "memory");
  environment.control = callerControl;
  environment.status = static_cast<uint16_t>((environment.status & ~kX87FlagBits) | (callerStatus & kX87FlagBits));
  __asm__ __volatile__("fldenv %0" : : "m"(environment) : "memory");
}

}  // namespace fpenv

// Calls compute() in the default environment and returns its count.  The
// "memory" clobbers keep the formula's loads of the request after the switch;
// the empty statement that takes the count keeps every operation the count
// depends on before the restoring instructions.
template <typename Compute>
int32_t InDefaultFloatingPointEnvironment(Compute compute) {
  using namespace fpenv;
  const uint16_t callerX87Control = X87Control();
  const uint32_t callerMxcsr = Mxcsr();
  if ((callerX87Control & kX87ControlBits) == (kX87Default & kX87ControlBits) &&
      (callerMxcsr & kMxcsrControlBits) == kMxcsrDefault) {
    return compute();
  }

  // Cleared now and given back at the end, the caller's flags cannot turn
  // pending while we compute.
  const uint16_t callerX87Status = X87Status();
  ClearX87Flags();
  LoadX87Control(kX87Default);
  LoadMxcsr(kMxcsrDefault);

  int32_t count = compute();
  __asm__ __volatile__("" : "+r"(count) : : "memory");

  RestoreX87(callerX87Control, callerX87Status);
  LoadMxcsr(callerMxcsr);
  return count;
}

}  // namespace tessellum
