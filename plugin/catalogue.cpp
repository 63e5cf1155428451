#include "catalogue.h"

#include <array>

#include "formula_list.h"
#include "host_records.h"
#include "maker.h"

namespace tessellum {

namespace {

#define TESSELLUM_UPDATES_LINE "\r\n\r\nV1.0 Updates at: " TESSELLUM_MAKER_URL

// The entries of formula_list.h, indexed by formula number.
constexpr std::array<CatalogueEntry, kFormulaCount> MakeCatalogue() {
  std::array<CatalogueEntry, kFormulaCount> entries{};
#define TESSELLUM_ENTRY(number, Routine, name, label, description, reflectType, presets) \
  entries[number] = {name, label, description, reflectType, presets};
  TESSELLUM_FORMULAS(TESSELLUM_ENTRY)
#undef TESSELLUM_ENTRY
  return entries;
}

#undef TESSELLUM_UPDATES_LINE

constexpr std::array<CatalogueEntry, kFormulaCount> kCatalogue = MakeCatalogue();

}  // namespace

const CatalogueEntry* FindCatalogueEntry(int32_t formula) {
  if (!NamesFormula(formula)) return nullptr;
  return &kCatalogue[formula];
}

}  // namespace tessellum
