// The floating-point states that host threads are found in, as an x87 control
// word and an MXCSR, for the tests, the fuzzer and the benchmarks.  The
// default is the module's own definition: the state its formulas compute in.
#pragma once

#include <cstdint>

#include "floating_point_environment.h"

namespace tessellum::test {

struct HostFloatingPointState {
  uint16_t x87Control;
  uint32_t mxcsr;
};

// The x87 control word of 53-bit precision, rounding to nearest, every
// exception masked.  The module never computes on the x87 unit; this is a
// state that host threads are in.
inline constexpr uint16_t kX87Default = 0x027F;

// That x87 word, and no flush-to-zero or denormals-are-zero with every SSE
// exception masked.  MSVC's runtime starts its threads so.
inline constexpr HostFloatingPointState kDefaultState{kX87Default, fpenv::kMxcsrDefault};
inline constexpr HostFloatingPointState kMsvcRuntime = kDefaultState;

// MinGW's runtime: 64-bit x87 precision.
inline constexpr HostFloatingPointState kMingwRuntime{0x037F, fpenv::kMxcsrDefault};

// Classic Delphi runtimes: 64-bit x87 precision with invalid operation,
// division by zero and overflow unmasked there; current ones unmask the same
// three for SSE too.
inline constexpr HostFloatingPointState kClassicDelphiRuntime{0x1332, fpenv::kMxcsrDefault};
inline constexpr HostFloatingPointState kCurrentDelphiRuntime{0x1372, 0x1900};

// Audio and graphics hosts that flush results below the normal range to zero
// (MXCSR bit 15).
inline constexpr HostFloatingPointState kFlushToZero{kX87Default, 0x9F80};

// The states above by the hosts that run in them, for tests and benchmarks
// that try every one.
struct NamedHostState {
  const char* name;
  HostFloatingPointState state;
};

inline constexpr NamedHostState kHostStates[] = {
    {"MSVC", kMsvcRuntime},
    {"MinGW", kMingwRuntime},
    {"classic Delphi", kClassicDelphiRuntime},
    {"current Delphi", kCurrentDelphiRuntime},
    {"flush to zero", kFlushToZero},
};

}  // namespace tessellum::test
