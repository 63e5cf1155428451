// Loads the module named on the command line once, as the host does, and runs
// every contract test against it.
#include <gtest/gtest.h>

#include <cstdio>

#include "module_under_test.h"

namespace tessellum::test {

namespace {
std::unique_ptr<host::PluginModule> loaded;
std::string loadedPath;
}  // namespace

const host::PluginModule& Module() { return *loaded; }
const std::string& ModulePath() { return loadedPath; }

}  // namespace tessellum::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: contract_test [gtest options] MODULE\n");
    return 2;
  }
  std::string error;
  tessellum::test::loadedPath = argv[1];
  tessellum::test::loaded = tessellum::host::PluginModule::Load(argv[1], error);
  if (!tessellum::test::loaded) {
    std::fprintf(stderr, "contract_test: %s\n", error.c_str());
    return 2;
  }
  return RUN_ALL_TESTS();
}
