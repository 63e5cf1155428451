// The formulas as the tests and benchmarks call them: by number, in the
// product (formulas/) and in the literal implementation, and the radii of a
// new parameter block for Apollo Circles.  The routines come from the module's
// list of formulas (formula_list.h), so that a formula added there is called
// here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "formula_list.h"
#include "formulas.h"
#include "host_records.h"
#include "reference.h"

namespace tessellum::reference {

inline constexpr ApolloRadii kDefaultRadii{kDefaultRadius1, kDefaultRadius2, kDefaultRadius3};

// A point routine of any formula: Apollo Circles' radii are handed to every
// one, and used by the routine that takes them.
using PointRoutine = int32_t (*)(double x, double y, int32_t limit, ApolloRadii radii);

// One implementation's point routines, indexed by formula number.
struct Implementation {
  const char* name;
  PointRoutine routines[kFormulaCount];
};

// routine(x, y, limit[, radii][, no memo]), with whichever of the trailing
// arguments it takes: the product's routines take a memo, which a thread
// without a state of its own hands them as null.
template <typename Routine>
int32_t CallWithWhatItTakes(Routine routine, double x, double y, int32_t limit, ApolloRadii radii) {
  if constexpr (std::is_invocable_v<Routine, double, double, int32_t, ApolloRadii, std::nullptr_t>) {
    return routine(x, y, limit, radii, nullptr);
  } else if constexpr (std::is_invocable_v<Routine, double, double, int32_t, ApolloRadii>) {
    return routine(x, y, limit, radii);
  } else {
    return routine(x, y, limit);
  }
}

// The routines Calc<Routine> of `space`, one per row of the list, as
// PointRoutines in the row's slot.
#define TESSELLUM_ROUTINE_OF(space, number, Routine)                                             \
  routines[number] = [](double x, double y, int32_t limit, ApolloRadii radii) {                  \
    return CallWithWhatItTakes(                                                                  \
        [](auto... arguments) -> decltype(space::Calc##Routine(arguments...)) {                  \
          return space::Calc##Routine(arguments...);                                             \
        },                                                                                       \
        x, y, limit, radii);                                                                     \
  };
#define TESSELLUM_LITERAL_ROUTINE(number, Routine, ...) TESSELLUM_ROUTINE_OF(tessellum::reference, number, Routine)
#define TESSELLUM_PRODUCT_ROUTINE(number, Routine, ...) TESSELLUM_ROUTINE_OF(tessellum, number, Routine)

inline constexpr Implementation kLiteral = [] {
  Implementation literal{"literal", {}};
  PointRoutine* routines = literal.routines;
  TESSELLUM_FORMULAS(TESSELLUM_LITERAL_ROUTINE)
  return literal;
}();

// The product's routines as a thread without a state of its own calls them.
inline constexpr Implementation kProduct = [] {
  Implementation product{"product", {}};
  PointRoutine* routines = product.routines;
  TESSELLUM_FORMULAS(TESSELLUM_PRODUCT_ROUTINE)
  return product;
}();

#undef TESSELLUM_PRODUCT_ROUTINE
#undef TESSELLUM_LITERAL_ROUTINE
#undef TESSELLUM_ROUTINE_OF

// Returns use(count), where count(x, y, limit) is the routine of `formula` (a
// number that names a formula) in `implementation`, Apollo Circles' with
// `radii`.  The formula is chosen here, once, outside whatever loop use() runs.
template <typename Use>
decltype(auto) WithRoutine(const Implementation& implementation, int32_t formula, ApolloRadii radii, Use use) {
  const PointRoutine routine = implementation.routines[formula];
  return use([routine, radii](double x, double y, int32_t limit) { return routine(x, y, limit, radii); });
}

// The count of one point.
inline int32_t Count(const Implementation& implementation, int32_t formula, double x, double y, int32_t limit,
                     ApolloRadii radii = kDefaultRadii) {
  return WithRoutine(implementation, formula, radii, [&](auto count) { return count(x, y, limit); });
}

}  // namespace tessellum::reference
