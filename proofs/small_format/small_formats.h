// The small formats the exhaustive tests run on: odd precisions like a
// double's 53 bits and an even one, each with subnormals, and exponent
// ranges wide enough that the code's conditions near underflow and overflow
// leave most pairs of values in them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>

#include "small_float.h"

namespace tessellum::small_format {

using Precision5 = SmallFloat<5, -6, 7>;
using Precision6 = SmallFloat<6, -10, 11>;
using Precision7 = SmallFloat<7, -14, 15>;
using SmallFormats = testing::Types<Precision5, Precision6, Precision7>;

// The bits from the leading to the trailing one of v's significand; 0 for 0.
inline int SignificantBits(double v) {
  int exponent = 0;
  double significand = std::fabs(std::frexp(v, &exponent));
  int bits = 0;
  while (significand != std::floor(significand)) {
    significand *= 2.0;
    ++bits;
  }
  return bits;
}

// The failures of a check over many cases: how many, and the first few.
class Failures {
 public:
  // Counts the case if it fails, and describes the first few: what failed,
  // at which values.
  void Check(bool holds, const char* what, std::initializer_list<double> values) {
    if (holds || count_++ >= 5) return;
    first_ << std::hexfloat << what << " at";
    for (double v : values) first_ << " " << v;
    first_ << "\n";
  }
  int64_t count() const { return count_; }
  std::string first() const { return first_.str(); }

 private:
  int64_t count_ = 0;
  std::ostringstream first_;
};

}  // namespace tessellum::small_format
