// The formulas the module offers, each once.  Every place that treats the
// formulas one by one is made from this list: the catalogue (catalogue.cpp),
// CalcPointFloat's dispatch (exports.cpp) and the tables of the product's and
// the literal implementation's routines (tests/reference/formula_table.h).
// A row is
//
//   X(number, Routine, name, equationLabel, description, reflectType, presetsSettings)
//
//  - number: the FormulaType (host_records.h);
//  - Routine: the stem of the formula's names: CalcRoutine computes its count
//    (formulas.h), CountRoutine hands it a request (exports.cpp);
//  - name, equationLabel, description: the host-visible texts, byte for byte,
//    double spaces and spellings included; each description ends with an
//    empty line (CR LF CR LF) and where to find updates, with no line break
//    after the address (TESSELLUM_UPDATES_LINE, defined where the texts are
//    used, since the address is a build setting);
//  - reflectType: the symmetry code, 3 for both axes, 0 for none;
//  - presetsSettings: whether GetSettings presets settingA and settingB.
//
// The rows stand in the order CalcPointFloat tries the numbers: 1, 2, 0.
// An argument a user of the list leaves out of its expansion is never
// expanded, so a user that needs no texts needs no maker's address either.
#pragma once

#include <cstdint>

#include "host_records.h"

#define TESSELLUM_FORMULAS(X)                                                                                      \
  X(SierpinskiTriangle, Sierpinski, "Sierpinski's Triangle", "ORB-Sierpinski",                                     \
    "Explore Sierpinski's Triangle.  Each drawn triangle is an iteration deeper, colored so you "                   \
    "can see the detail.  For a more classic look, set the Acceleration in the Color Maping "                       \
    "requester to 10, or set the color range to a single color and use a low iteration count." TESSELLUM_UPDATES_LINE, \
    0, false)                                                                                                      \
  X(ApolloCircles, ApolloCircles, "Apollo Circles", "ORB-ApolloCircle",                                            \
    "This draws a series of Apollonian packed circles. It has a zoom limit of 25 due to "                          \
    "rounding percision loss in the formula.  Make sure to set the speed less than 1.0 in the "                     \
    "Color Mapping requester to see more detail." TESSELLUM_UPDATES_LINE,                                         \
    0, true)                                                                                                       \
  X(FourCircles, FourCircles, "Four Circles", "ORB-FourCircle",                                                    \
    "This draws a series of recursive circles.  Each circle has four more drawn inside.  "                         \
    "For best viewing results, set the Speed to less than 1.0 in the Color Mapping requester." TESSELLUM_UPDATES_LINE, \
    3, true)

namespace tessellum {

#define TESSELLUM_ONE_PER_ROW(...) +1
inline constexpr int32_t kFormulaCount = 0 TESSELLUM_FORMULAS(TESSELLUM_ONE_PER_ROW);
#undef TESSELLUM_ONE_PER_ROW

// Whether `formula` names one of the formulas.  The numbers run from 0 to
// kFormulaCount - 1, each once (checked below).
constexpr bool NamesFormula(int32_t formula) { return formula >= 0 && formula < kFormulaCount; }

// Whether GetSettings presets the host's two settings for `formula`.
constexpr bool PresetsSettings(int32_t formula) {
#define TESSELLUM_PRESETS(number, Routine, name, label, description, reflectType, presets) \
  if (formula == number) return presets;
  TESSELLUM_FORMULAS(TESSELLUM_PRESETS)
#undef TESSELLUM_PRESETS
  return false;
}

namespace formula_list_checks {
constexpr bool EachNumberOnce() {
  int32_t rowsOfNumber[kFormulaCount] = {};
#define TESSELLUM_COUNT_ROW(number, ...)            \
  if (number < 0 || number >= kFormulaCount) return false; \
  ++rowsOfNumber[number];
  TESSELLUM_FORMULAS(TESSELLUM_COUNT_ROW)
#undef TESSELLUM_COUNT_ROW
  for (int32_t rows : rowsOfNumber) {
    if (rows != 1) return false;
  }
  return true;
}
static_assert(EachNumberOnce(), "the formula numbers run from 0 to kFormulaCount - 1, each once");
}  // namespace formula_list_checks

}  // namespace tessellum
