// Runs a point's arithmetic in the environment the formulas are written for,
// whatever floating-point state the host's thread is in, and hands the thread
// back exactly as it came.
//
// Two units compute for us: SSE2 (all of our own arithmetic, steered by MXCSR)
// and, on i686, the x87 unit inside the runtime's sine and arc-cosine (steered
// by the x87 control word).  Both must round to nearest with every exception
// masked, SSE must neither flush nor treat denormals as zero, and the x87 unit
// must round to 53 bits.  A host thread may have any of these changed.
//
// The default case, which is nearly every host's, costs a few reads: the state
// is changed only when it differs from what we need.  Flags: the sticky
// exception flags after the call are those the caller had, bit for bit.  Flags
// our arithmetic raised are taken back out (Sierpinski divides by zero for
// points level with an apex; a host testing its own flags must not see ours),
// and on the x87 unit they must be: a flag left set under a control word that
// unmasks it would trap at the host's next x87 instruction.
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
constexpr uint32_t kMxcsrFlagBits = 0x003F;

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

// fnstenv also masks every x87 exception, so nothing can trap between here and
// the fldenv that restores the stored environment.
inline void StoreX87Environment(X87Environment& environment) {
  __asm__ __volatile__("fnstenv %0" : "=m"(environment) : : "memory");
}

inline void LoadX87Environment(const X87Environment& environment) {
  __asm__ __volatile__("fldenv %0" : : "m"(environment) : "memory");
}

}  // namespace fpenv

// Calls compute() in the default environment and returns its count.  The
// "memory" clobbers keep the formula's loads of the request after the switch;
// passing the count into the restoring instructions keeps every operation it
// depends on before them.
template <typename Compute>
int32_t InDefaultFloatingPointEnvironment(Compute compute) {
  using namespace fpenv;
  const uint16_t callerX87Control = X87Control();
  const uint16_t callerX87Status = X87Status();
  const uint32_t callerMxcsr = Mxcsr();

  if ((callerX87Control & kX87ControlBits) == (kX87Default & kX87ControlBits) &&
      (callerMxcsr & kMxcsrControlBits) == kMxcsrDefault) {
    int32_t count = compute();
    __asm__ __volatile__("" : "+r"(count) : : "memory");
    // Put back the flags exactly, and only when our arithmetic added one.
    if (Mxcsr() != callerMxcsr) __asm__ __volatile__("ldmxcsr %0" : : "m"(callerMxcsr) : "memory");
    if ((X87Status() ^ callerX87Status) & kX87FlagBits) {
      X87Environment environment;
      StoreX87Environment(environment);
      environment.status = static_cast<uint16_t>((environment.status & ~kX87FlagBits) |
                                                 (callerX87Status & kX87FlagBits));
      LoadX87Environment(environment);
    }
    return count;
  }

  X87Environment callerX87;
  StoreX87Environment(callerX87);
  const uint16_t x87Default = kX87Default;
  const uint32_t mxcsrDefault = kMxcsrDefault;
  __asm__ __volatile__("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(x87Default), "m"(mxcsrDefault) : "memory");
  int32_t count = compute();
  __asm__ __volatile__("" : "+r"(count) : : "memory");
  LoadX87Environment(callerX87);
  __asm__ __volatile__("ldmxcsr %0" : : "m"(callerMxcsr) : "memory");
  return count;
}

}  // namespace tessellum
