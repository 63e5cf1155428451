// Writes Apollo Circles' counts on the rim and tangency points of rim_points.h
// under its 60 radii sets, through the module as the host calls it, one line
// per radii set.  Built in both presets: compare_rim_counts.sh compares the
// file of Tessellum.dll under Wine with that of the native module.
//
//   rim_counts OUTPUT [MODULE]
#include <cstdio>
#include <memory>
#include <string>

#include "plugin_module.h"
#include "point_requests.h"
#include "rim_points.h"

int main(int argc, char** argv) {
  using namespace tessellum;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: rim_counts OUTPUT [MODULE]\n");
    return 2;
  }
  std::string error;
  const std::string path = argc == 3 ? argv[2] : host::ModuleBesideProgram();
  const std::unique_ptr<host::PluginModule> module = host::PluginModule::Load(path, error);
  if (!module) {
    std::fprintf(stderr, "rim_counts: %s\n", error.c_str());
    return 1;
  }
  FILE* out = std::fopen(argv[1], "wb");  // binary: the same bytes on Windows
  if (!out) {
    std::fprintf(stderr, "rim_counts: cannot write %s\n", argv[1]);
    return 1;
  }
  const std::vector<ApolloRadii> sets = rim::RadiiSets();
  for (size_t i = 0; i < sets.size(); ++i) {
    ApolloParams* block = nullptr;
    int32_t size = 0;
    if (!module->Constructor(2, &block, &size)) {
      std::fprintf(stderr, "rim_counts: no parameter block\n");
      return 1;
    }
    block->radius1 = sets[i].radius1;
    block->radius2 = sets[i].radius2;
    block->radius3 = sets[i].radius3;
    std::fprintf(out, "%a %a %a:", sets[i].radius1, sets[i].radius2, sets[i].radius3);
    PointRequest request = test::Request(0.0, 0.0, rim::kLimit, block);
    for (const reference::Point& p : rim::RimAndTangencyPoints(sets[i], 1000 + i)) {
      request.pointX = p.x;
      request.pointY = p.y;
      std::fprintf(out, " %d", static_cast<int>(module->CalcPointFloat(2, &request)));
    }
    std::fprintf(out, "\n");
    module->Destructor(2, block);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
