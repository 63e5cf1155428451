// Text between the tools, which hold every name as UTF-8, and the wide (UTF-16)
// functions of Windows, which take any name a user can type; the ANSI
// functions take only those of the system's code page.  Windows only.
#pragma once

#include <string>

namespace tessellum::host {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The system's own words for an error code, with its number: "Access is
// denied. (error 5)".  An insert for the file ("Bad EXE format for %1.") is
// filled with `path`.
std::string SystemMessage(unsigned long code, const std::string& path = "");

}  // namespace tessellum::host
