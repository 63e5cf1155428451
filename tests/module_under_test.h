// The module that the contract tests load, named on their command line.
#pragma once

#include <string>

#include "plugin_module.h"

namespace tessellum::test {

const host::PluginModule& Module();
const std::string& ModulePath();

}  // namespace tessellum::test
