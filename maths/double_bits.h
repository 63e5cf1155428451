// A double's bits, for the domain tests and the constants named by their bit
// patterns: reading bits raises no exception, whatever the argument.
#pragma once

#include <bit>
#include <cstdint>

namespace tessellum::correctly_rounded {

inline constexpr uint64_t kSignBit = 0x8000000000000000;
inline constexpr uint64_t kOneBits = 0x3FF0000000000000;
inline constexpr uint64_t kQuietNaNBits = 0x7FF8000000000000;

[[gnu::always_inline]] constexpr double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

[[gnu::always_inline]] inline uint64_t MagnitudeBits(double x) { return std::bit_cast<uint64_t>(x) & ~kSignBit; }

[[gnu::always_inline]] inline bool IsNegative(double x) { return (std::bit_cast<uint64_t>(x) & kSignBit) != 0; }

// 2^e for a normal power of two.
[[gnu::always_inline]] constexpr double PowerOfTwo(int e) { return FromBits(static_cast<uint64_t>(e + 1023) << 52); }

}  // namespace tessellum::correctly_rounded
