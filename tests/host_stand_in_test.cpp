// The host stand-in names what keeps a module from being bound.
#include <gtest/gtest.h>

#include "module_under_test.h"

namespace tessellum::test {
namespace {

#if defined(_WIN32)
constexpr const char* kPartialModule = "PartialModule.dll";
#else
constexpr const char* kPartialModule = "PartialModule.so";
#endif

TEST(HostStandIn, NamesEveryMissingExport) {
  std::string error;
  EXPECT_EQ(host::PluginModule::Load(kPartialModule, error), nullptr);
  EXPECT_EQ(error, std::string(kPartialModule) +
                       " lacks the export(s) CalcPointFloat, Constructor, Destructor, GetEquationLabel, "
                       "GetFractalDescription, GetSettings");
}

TEST(HostStandIn, ReportsAModuleThatDoesNotLoad) {
  std::string error;
  EXPECT_EQ(host::PluginModule::Load("NoSuchModule.dll", error), nullptr);
  EXPECT_EQ(error.rfind("cannot load NoSuchModule.dll", 0), 0u) << error;
}

}  // namespace
}  // namespace tessellum::test
