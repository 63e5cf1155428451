// The doubles that every test of odd inputs tries.
#pragma once

#include <limits>

namespace tessellum::test {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The smallest positive subnormal, 2^-1074.
inline constexpr double kSubnormal = std::numeric_limits<double>::denorm_min();

}  // namespace tessellum::test
