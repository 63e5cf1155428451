// Loads the module named on the command line once, as the host does, and runs
// every contract test against it.
#include <gtest/gtest.h>

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "module_under_test.h"

namespace tessellum::test {

namespace {
std::unique_ptr<host::PluginModule> loaded;
std::string loadedPath;
}  // namespace

const host::PluginModule& Module() { return *loaded; }
const std::string& ModulePath() { return loadedPath; }

}  // namespace tessellum::test

#if defined(_WIN32)
// A trap in a test's thread is an exception that nothing handles; the
// debugger that Wine starts for one ends the process with status 0, as if
// every test had passed.
LONG WINAPI FailOnUnhandledException(EXCEPTION_POINTERS* exception) {
  std::fprintf(stderr, "contract_test: unhandled exception 0x%08lx at %p\n", exception->ExceptionRecord->ExceptionCode,
               exception->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  SetUnhandledExceptionFilter(FailOnUnhandledException);
#endif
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
