// What the host shows for each formula: constant tables indexed by the formula
// number.  Nothing here is computed or allocated.
#pragma once

#include <cstdint>

namespace tessellum {

struct CatalogueEntry {
  const char* name;
  const char* equationLabel;
  const char* description;
  int32_t reflectType;       // 3: symmetric about both axes; 0: no symmetry
  bool presetsSettings;      // GetSettings stores kPresetSetting for this formula
};

inline constexpr int32_t kPresetSetting = 25;

// The entry of a formula number, or null for a number that names no formula.
const CatalogueEntry* FindCatalogueEntry(int32_t formula);

}  // namespace tessellum
