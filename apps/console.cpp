#include "console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "windows_text.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tessellum::preview {

namespace {

// Text is wrapped to no fewer columns than this, a narrower terminal wraps
// it further itself, and to this many where there is no terminal.
constexpr size_t kMinimumColumns = 80;

#if defined(_WIN32)
UINT consoleCodePageBefore = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePageBefore); }
#endif

}  // namespace

std::vector<std::string> ProgramArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(_WIN32)
  // argv holds the arguments in the ANSI code page, any other character
  // turned into '?': the wide command line has them all.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(host::Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

void ShowUtf8OnConsole() {
#if defined(_WIN32)
  // The console's own code page is its user's, and is given back at the end.
  DWORD mode = 0;
  const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 ||
                       GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  if (!console || consoleCodePageBefore != 0) return;
  consoleCodePageBefore = GetConsoleOutputCP();
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);
#endif
}

bool StandardOutputIsTerminal() {
#if defined(_WIN32)
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

size_t OutputColumns() {
  size_t columns = 0;
#if defined(_WIN32)
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen)) {
    columns = static_cast<size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
  }
#else
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) columns = size.ws_col;
#endif
  return std::max(columns, kMinimumColumns);
}

std::string VersionLine(const char* program) { return std::string(program) + " " + TESSELLUM_VERSION_TEXT; }

int StatusAfterStandardOutput(const char* program, int status) {
  // The reason is the last flush's; msvcrt writes what printf makes at once
  // to a character device such as NUL, whose failure is then seen only by
  // the stream's error flag.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  if (flushed && std::ferror(stdout) == 0) return status;
  std::fprintf(stderr, "%s: writing standard output failed%s%s\n", program, reason != 0 ? ": " : "",
               reason != 0 ? std::strerror(reason) : "");
  return status == 0 ? 1 : status;
}

}  // namespace tessellum::preview
