// Prints every constant that the proofs of Four Circles' and Sierpinski's
// Triangle's lemmas use, as "name value" lines, the values as C hex floats,
// taken from the formulas' own headers, so that a proof cannot check a
// constant other than the one the code computes with.  A table is printed
// as one Sollya list per column.  The bounds within which Apollo Circles'
// kept boxes are built follow, as its checks compare with them.
#include <cmath>
#include <cstdio>

#include "apollo_circles/apollo_level.h"
#include "four_circles/four_circles_ratio.h"
#include "sierpinski/sierpinski_kept.h"
#include "sierpinski/sierpinski_lemmas.h"
#include "sierpinski/sierpinski_memo.h"
#include "take_up/certified_square.h"

namespace {

void Print(const char* name, double value) { std::printf("%s %a\n", name, value); }

void Print(const char* name, int value) { std::printf("%s %d\n", name, value); }

// The largest double below a bound: the top of a test |v| < bound.
void PrintBelow(const char* name, double bound) { std::printf("%s %a\n", name, std::nextafter(bound, 0.0)); }

template <typename Field>
void PrintKeptColumn(const char* name, Field field) {
  std::printf("%s [|", name);
  const char* separator = "";
  for (const tessellum::sierpinski::KeptLevel& entry : tessellum::sierpinski::kKeptLevels.level) {
    std::printf("%s%a", separator, entry.*field);
    separator = ", ";
  }
  std::printf("|]\n");
}

}  // namespace

int main() {
  using namespace tessellum::sierpinski;
  Print("four_circles_ratio", tessellum::FourCirclesRatio());

  Print("sierpinski_start_apex_y", std::sqrt(3.0));
  Print("sierpinski_start_height", kStartHeight);
  Print("sierpinski_slope", kSlope);
  Print("sierpinski_slope_below", kSlopeBelow);
  Print("sierpinski_slope_above", kSlopeAbove);
  Print("sierpinski_smallest_fast_rise", kSmallestFastRise);
  Print("sierpinski_fast_levels", kFastLevels);
  Print("sierpinski_far_right", kFarRight);
  Print("sierpinski_resume_margin", kResumeMargin);
  Print("sierpinski_memo_levels", tessellum::SierpinskiMemo::kLevels);
  PrintKeptColumn("sierpinski_kept_quarter", &KeptLevel::quarter);
  PrintKeptColumn("sierpinski_kept_band_floor", &KeptLevel::bandFloor);
  PrintKeptColumn("sierpinski_kept_base_floor", &KeptLevel::baseFloor);

  PrintBelow("box_coordinate_top", tessellum::take_up::kBoxCoordinateBound);
  Print("apollo_box_largest_radius", tessellum::apollo::PathLevels::kBoxLargestRadius);
  Print("narrowest_box", std::ldexp(1.0, tessellum::take_up::kNarrowestRoom));
  Print("widest_box", std::ldexp(1.0, tessellum::take_up::kWidestRoom));
  Print("box_steps_across", 2.0 * tessellum::take_up::kStepsPerHalfWidth);
  return 0;
}
