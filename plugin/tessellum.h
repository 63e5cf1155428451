// The exported interface of Tessellum: eight plain C functions, bound by the
// host by name.  On 32-bit Windows they use the C calling convention (arguments
// on the stack right to left, removed by the caller); the module's export table
// lists them at ordinals 1 to 8 in alphabetical order.
//
// Loading the module changes one thing on the thread that loads it: on
// Windows its x87 precision control is set to 53-bit significands, and its
// rounding mode and exception masks are left as they were (dll_main.cpp).
// Hosts were written against modules whose C runtime took that step at
// start-up, and a host that computes on the thread that loaded its plug-ins
// may rely on it.  No other thread is touched, and CalcPointFloat does not
// depend on the step: it computes in its own state on any thread.  Loading
// also takes one thread-local storage index (natively, one thread key) for
// the threads' states below, or none where the host has taken the first 64
// already; unloading gives back the states and the index, and runs no other
// code of the module's own.
//
// No export reports an error, throws, logs or shows anything, and none shares
// mutable state between threads: all may run on any number of host threads at
// once.  CalcPointFloat keeps, per calling thread, what its last point's
// descent computed, so that the next point may start from it; the count is
// the same as without it, whatever the order of the points.  The states lie
// in a pool of 128 fixed at load.  Every thread gets one at its first point
// while the pool has one free, whether it began before the module was loaded
// or after, and whatever TLS indexes the host took; a thread that finds the
// pool taken counts without one and tries again at its next point.  A thread
// gives its state back when it ends (at its thread detach; natively when its
// thread-specific data is destroyed), and the thread that unloads the module
// gives back its own.  A thread that calls again after that (from another
// module's thread detach or TLS callback, or a thread_local destructor)
// counts without a state and takes none.  A thread that ends without a
// detach (killed with TerminateThread) keeps its state until the pool runs
// dry; then the next thread to begin frees, at its thread attach, the states
// of all threads that have ended, asking the system of each holder.
// A formula number that names no formula gets a fixed answer from each
// export, given below.  The host promises valid pointers; where a broken host
// passes a null one anyway, the export answers without touching memory, as
// documented here.
#pragma once

#include <cstdint>

#include "host_records.h"

#if defined(_WIN32)
#define TESSELLUM_CDECL __cdecl
#define TESSELLUM_EXPORT
#else
#define TESSELLUM_CDECL
#define TESSELLUM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// The count of one point: at most request->maxIterations, and maxIterations
// itself whenever that is 0 or less.  The request is only read.  For Apollo
// Circles, paramBlock must name a block that Constructor made and that is not
// given back while the call runs.
// Any other formula: maxIterations.  A null request: 0.  A null paramBlock for
// Apollo Circles: maxIterations.
// Every floating-point state of the calling thread gives the same count, and
// none traps: x87 precision and rounding, SSE rounding, flush-to-zero,
// denormals-are-zero, unmasked exceptions and raised flags alike.  The x87
// control word, status word and registers are never touched, and MXCSR comes
// back exactly as it was, control bits and sticky flags: the call raises no
// flag of its own in the caller's MXCSR, and clears none.
// A call takes one level of its formula's descent per count at most, up to
// the limit, and no bound below the limit is proven: a limit near 2^31 admits
// calls of about 2^31 levels.  The deepest descents known are Apollo Circles'
// next to the point where two circles touch, which follow the chain of ever
// smaller circles between them, some 10^8 levels at the most (a few seconds;
// bench/slowest_calls.cpp lists and times them).  A descent that could only
// run on to the limit is answered at once where the module can tell: one that
// enters again a gap it entered before, and one whose inner circles keep one
// centre bit for bit as they shrink.
TESSELLUM_EXPORT int32_t TESSELLUM_CDECL CalcPointFloat(int32_t formula,
                                                        const tessellum::PointRequest* request);

// Makes an Apollo Circles parameter block and stores it into *blockPtr, and its
// size byte (sign-extended) into *sizePtr.  *blockPtr null on entry asks for
// the default radii (tag 1, version 1, size 32); otherwise the host's block is
// copied (its radii are replaced by the defaults when its version is above
// 1).  The host's block stays the host's.  *sizePtr is the host block's size;
// the block made is that large, and at least 32 bytes.  Bytes nobody sets are
// zero.
// A host block of 32 bytes or more gives its first 32.  A host size below 32,
// zero or negative included, is taken at its word: no byte at or past it is
// read.  Each field that lies wholly within it is copied (the header and
// padding bytes one by one, a radius only whole) and every other field keeps
// its value in a new block; then the version rule applies to the version the
// block ends up with.  So size 0 or less gives a new block; size 1 keeps the
// tag; 2 the tag and the version, with size byte 32; 3 to 15 the whole header,
// the size byte as the host wrote it, and as many padding bytes as reach; 16
// to 23 radius1 as well, 24 to 31 radius2 too; radius3 is only read from a
// block of 32 bytes or more.
// When memory runs out, *blockPtr becomes null and *sizePtr 0, so the host
// never mistakes its own block for a copy.  Always returns true.
// Any other formula, or a null blockPtr or sizePtr: nothing is read, written
// or allocated.
TESSELLUM_EXPORT bool TESSELLUM_CDECL Constructor(int32_t formula, tessellum::ApolloParams** blockPtr,
                                                  int32_t* sizePtr);

// Frees a block that Constructor made, for Apollo Circles; null frees nothing.
// Any other formula: does nothing.
TESSELLUM_EXPORT void TESSELLUM_CDECL Destructor(int32_t formula, tessellum::ApolloParams* block);

// Constant NUL-terminated texts of the module, valid while it stays loaded;
// the host must neither change nor free them.  Any other formula: null.
TESSELLUM_EXPORT const char* TESSELLUM_CDECL GetEquationLabel(int32_t formula);
TESSELLUM_EXPORT const char* TESSELLUM_CDECL GetFractalDescription(int32_t formula);
TESSELLUM_EXPORT const char* TESSELLUM_CDECL GetFractalName(int32_t formula);

// The symmetry code: 3 (both axes) for Four Circles, 0 otherwise.
TESSELLUM_EXPORT int32_t TESSELLUM_CDECL GetReflectType(int32_t formula);

// Presets settingA and settingB to 25 for Four Circles and Apollo Circles and
// writes nothing else.  The second argument is never read.
// Any other formula, or a null settings record: writes nothing.
TESSELLUM_EXPORT void TESSELLUM_CDECL GetSettings(int32_t formula, int32_t unused,
                                                  tessellum::HostSettings* settings);

}  // extern "C"

// The exports' types, for a host that binds them by name.
namespace tessellum {
using CalcPointFloatFn = int32_t(TESSELLUM_CDECL*)(int32_t, const PointRequest*);
using ConstructorFn = bool(TESSELLUM_CDECL*)(int32_t, ApolloParams**, int32_t*);
using DestructorFn = void(TESSELLUM_CDECL*)(int32_t, ApolloParams*);
using GetTextFn = const char*(TESSELLUM_CDECL*)(int32_t);
using GetReflectTypeFn = int32_t(TESSELLUM_CDECL*)(int32_t);
using GetSettingsFn = void(TESSELLUM_CDECL*)(int32_t, int32_t, HostSettings*);
}  // namespace tessellum
