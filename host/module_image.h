// What the Windows loader sees of a loaded module: its machine type, export
// table, imported DLLs and version resource, read through the mapped image
// and the version API.  Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessellum::host {

struct ExportEntry {
  uint32_t ordinal;
  std::string name;  // empty for an export by ordinal only
};

struct ModuleImage {
  uint16_t machine = 0;           // IMAGE_FILE_HEADER.Machine, 0x14C for i386
  uint16_t characteristics = 0;   // IMAGE_FILE_HEADER.Characteristics
  std::string exportTableName;    // the module name in the export directory
  std::vector<ExportEntry> exports;
  std::vector<std::string> importedDlls;
};

// Reads the headers of a module that is loaded (the HMODULE as a pointer).
ModuleImage ReadModuleImage(const void* moduleHandle);

struct VersionResource {
  bool present = false;
  uint32_t fileVersionMS = 0, fileVersionLS = 0;
  uint32_t productVersionMS = 0, productVersionLS = 0;
  uint32_t fileFlagsMask = 0, fileFlags = 0;
  uint32_t fileOS = 0, fileType = 0, fileSubtype = 0;
  uint32_t fileDateMS = 0, fileDateLS = 0;
  std::vector<std::pair<uint16_t, uint16_t>> translations;  // language, code page
  std::vector<std::pair<std::string, std::string>> strings; // of the first translation
};

// The version resource of the file at `path`, as the version API reads it.
VersionResource ReadVersionResource(const std::string& path);

// The names of the string values a version resource commonly carries.
inline constexpr const char* kVersionStringNames[] = {
    "Comments",       "CompanyName",      "FileDescription", "FileVersion", "InternalName",
    "LegalCopyright", "LegalTrademarks",  "OriginalFilename", "ProductName", "ProductVersion",
};

}  // namespace tessellum::host
