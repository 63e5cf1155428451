// Runs a point's arithmetic in the environment the formulas are written for,
// whatever floating-point state the host's thread is in, and gives the thread
// its state back exactly.
//
// All of the point path's arithmetic is SSE2, steered by MXCSR alone: nothing
// that CalcPointFloat reaches executes an x87 or MMX instruction
// (scripts/check_point_path.py proves it on the built DLL), so the x87 control
// word, status word and register stack can neither change a count nor be
// changed by one, and the guard never reads or touches them.  The formulas
// need rounding to nearest, no flush-to-zero, no denormals-are-zero, and no
// trap: every exception they raise must deliver its masked default result.
//
// One road for every state: the guard stores the caller's MXCSR, loads the
// default, computes, and loads the caller's value back, control bits and
// sticky flags bit for bit.  Loading the default clears the flags, so the
// formula's own are dropped and none of the caller's can change meanwhile;
// with every exception masked nothing traps.  It does not branch on the value
// it stores: such a branch waits for stmxcsr, and holds up the whole point
// behind it, while a load that changes no exception mask costs next to
// nothing on the processors the module is measured on.  A load that changes
// a mask costs more (bench/README.md has the figures), which a thread that
// unmasks an exception pays on every call.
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

inline void StoreMxcsr(uint32_t& mxcsr) { __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr)); }

inline void LoadMxcsr(const uint32_t& mxcsr) { __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr) : "memory"); }

// The default, loaded from constant memory: a value stored to the stack just
// before ldmxcsr, into the slot that stmxcsr had just filled, makes the load
// wait on the store on this kind of processor.  The caller's value is loaded
// back from that slot as stmxcsr left it.
inline constexpr uint32_t kMxcsrDefaultInMemory = kMxcsrDefault;

}  // namespace fpenv

// compute() with MXCSR in the default state, and on return the caller's
// MXCSR as it was.  The "memory" clobbers keep the formula's loads of the
// request after the switch; the empty statement that takes the count keeps
// every operation the count depends on before the restoring load.
template <typename Compute>
int32_t InDefaultFloatingPointEnvironment(Compute compute) {
  uint32_t callerMxcsr;
  fpenv::StoreMxcsr(callerMxcsr);
  fpenv::LoadMxcsr(fpenv::kMxcsrDefaultInMemory);
  int32_t count = compute();
  __asm__ __volatile__("" : "+r"(count) : : "memory");
  fpenv::LoadMxcsr(callerMxcsr);
  return count;
}

}  // namespace tessellum
