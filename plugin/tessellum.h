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
// Any floating-point state of the calling thread is accepted: x87 precision
// and rounding, SSE rounding, flush-to-zero, denormals-are-zero and unmasked
// exceptions give the same count as the default state (53-bit x87 precision,
// round to nearest, all exceptions masked, no FTZ or DAZ) and never trap.  On
// return the thread's x87 control and status words and MXCSR's control bits
// are as they were, and no sticky flag that the thread had raised is ever
// cleared.  What a call adds to MXCSR's flags depends on the state:
//  - MXCSR's default control bits (0x1F80): any flag of its own, as the
//    host's own arithmetic would, since every exception is masked: inexact,
//    invalid, division by zero, overflow, underflow and denormal operand.
//    Four Circles at (2^-1074, 2^-1074), for example, turns 0x1F80 into
//    0x1FB2 (inexact, underflow and denormal).
//  - Rounding to nearest, no FTZ or DAZ, and only invalid, division by zero
//    or overflow unmasked (current Delphi runtimes: 0x1900), where the call
//    computes without switching (floating_point_environment.h): flags of
//    masked exceptions only (inexact, underflow, denormal operand), never one
//    of an exception the caller unmasks.  Sierpinski's Triangle at
//    (2^-1074, 0.5) turns 0x1900 into 0x1922 on a thread's first call, and
//    on every call of a thread that counts without a state (above).
//  - Every other state, and those points of the state above that the module
//    computes in the default state: none; the flags come back exactly as
//    they were.
// Sierpinski's Triangle, called again from a thread in the same state as
// before, adds none in the two states above either: it loads MXCSR with a
// value that changes no mask and the caller's back (floating_point_environment.h).
// A call's time is its descent's: at most one level per count up to the
// limit, each a few to some tens of nanoseconds.  No bound below the limit
// is proven, so a limit near 2^31 bounds a call at about 2^31 levels: 60 to
// 90 s at the 30 to 40 ns that a deep Apollo Circles level takes under Wine
// on a current desktop core.  The deepest descents known take about 10^8
// levels: an Apollo Circles point next to where two circles touch follows
// the chain of ever smaller circles between them, about 0.75 / d of them at
// a distance d from the touching point, until the circles shrink to the
// rounding of their centres, near d = 10^-8, with any radii; about 3 s
// (bench/slowest_calls lists and times the deepest points known).
// Two kinds of descent that could only run on to the limit answer it at
// once: one that enters again a gap it entered before, as radii far apart in
// size can make it do, and one whose inner circles keep one centre bit for
// bit as they shrink, as in the cusp of two circles so much larger than the
// third that its radius vanishes in the sums with theirs (the deepest known
// took 3.1 x 10^8 levels, 11 to 13 s under Wine).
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
