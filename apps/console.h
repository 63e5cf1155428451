// The tools' side of the system's command line and console.  Every text is
// UTF-8 inside the tools; under Windows the arguments are read as UTF-16 and
// the console shows UTF-8, so that any name a user can type comes through,
// whatever the ANSI code page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessellum::preview {

// The arguments after the program name, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Under Windows, has the console show the UTF-8 the tools print, until the
// program ends; elsewhere nothing to do.
void ShowUtf8OnConsole();

// Whether standard output is a terminal (on Windows, a console).
bool StandardOutputIsTerminal();

// The width of the terminal that standard output is, at least 80; 80 when it
// is none.
size_t OutputColumns();

// "tessellum-render 1.0.0.1": the program and this build's version.
std::string VersionLine(const char* program);

// The status to end with once all is printed: what standard output still
// buffers is sent out, and when anything written there did not arrive (a
// full disk, a pipe closed early) one line on standard error says so, and a
// `status` of 0 becomes 1.
int StatusAfterStandardOutput(const char* program, int status);

}  // namespace tessellum::preview
