#include "module_image.h"

#include <windows.h>

#include <cstdio>

#include "windows_text.h"

namespace tessellum::host {

ModuleImage ReadModuleImage(const void* moduleHandle) {
  const auto* base = static_cast<const uint8_t*>(moduleHandle);
  const auto at = [base](uint32_t rva) { return base + rva; };

  ModuleImage image;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(at(dos->e_lfanew));
  image.machine = nt->FileHeader.Machine;
  image.characteristics = nt->FileHeader.Characteristics;

  const IMAGE_DATA_DIRECTORY& exportDir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (exportDir.Size != 0) {
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(at(exportDir.VirtualAddress));
    image.exportTableName = reinterpret_cast<const char*>(at(exports->Name));
    const auto* names = reinterpret_cast<const uint32_t*>(at(exports->AddressOfNames));
    const auto* nameOrdinals = reinterpret_cast<const uint16_t*>(at(exports->AddressOfNameOrdinals));
    for (uint32_t index = 0; index < exports->NumberOfFunctions; ++index) {
      ExportEntry entry{exports->Base + index, {}};
      for (uint32_t n = 0; n < exports->NumberOfNames; ++n) {
        if (nameOrdinals[n] == index) entry.name = reinterpret_cast<const char*>(at(names[n]));
      }
      image.exports.push_back(entry);
    }
  }

  const IMAGE_DATA_DIRECTORY& importDir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (importDir.Size != 0) {
    for (const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(importDir.VirtualAddress));
         import->Name != 0; ++import) {
      image.importedDlls.emplace_back(reinterpret_cast<const char*>(at(import->Name)));
    }
  }
  return image;
}

VersionResource ReadVersionResource(const std::string& path) {
  VersionResource resource;
  DWORD ignored = 0;
  const DWORD bytes = GetFileVersionInfoSizeW(Wide(path).c_str(), &ignored);
  if (bytes == 0) return resource;
  std::vector<char> data(bytes);
  if (!GetFileVersionInfoW(Wide(path).c_str(), 0, bytes, data.data())) return resource;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
    return resource;
  }
  resource.present = true;
  resource.fileVersionMS = fixed->dwFileVersionMS;
  resource.fileVersionLS = fixed->dwFileVersionLS;
  resource.productVersionMS = fixed->dwProductVersionMS;
  resource.productVersionLS = fixed->dwProductVersionLS;
  resource.fileFlagsMask = fixed->dwFileFlagsMask;
  resource.fileFlags = fixed->dwFileFlags;
  resource.fileOS = fixed->dwFileOS;
  resource.fileType = fixed->dwFileType;
  resource.fileSubtype = fixed->dwFileSubtype;
  resource.fileDateMS = fixed->dwFileDateMS;
  resource.fileDateLS = fixed->dwFileDateLS;

  const WORD* translation = nullptr;
  if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", (void**)&translation, &length)) {
    for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
      resource.translations.emplace_back(translation[i], translation[i + 1]);
    }
  }
  if (resource.translations.empty()) return resource;

  char table[9];
  std::snprintf(table, sizeof table, "%04x%04x", resource.translations[0].first, resource.translations[0].second);
  for (const char* name : kVersionStringNames) {
    const std::wstring query = Wide(std::string("\\StringFileInfo\\") + table + "\\" + name);
    wchar_t* value = nullptr;
    if (VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value != nullptr) {
      resource.strings.emplace_back(name, Utf8(value));
    }
  }
  return resource;
}

}  // namespace tessellum::host
