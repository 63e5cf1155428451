#include "plugin_module.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>

#include "windows_text.h"
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessellum::host {

namespace {

#if defined(_WIN32)
// What a file that is no module for this process is instead, as its headers
// tell: empty when they name an i386 image or name nothing at all.
std::string OtherMachine(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  unsigned char head[1024] = {};
  DWORD read = 0;
  ReadFile(file, head, sizeof head, &read, nullptr);
  CloseHandle(file);
  if (read < 0x40 || head[0] != 'M' || head[1] != 'Z') return "";
  const uint32_t peOffset = head[0x3C] | head[0x3D] << 8 | head[0x3E] << 16 | uint32_t{head[0x3F]} << 24;
  if (peOffset > read - 6 || std::memcmp(head + peOffset, "PE\0\0", 4) != 0) return "";
  switch (head[peOffset + 4] | head[peOffset + 5] << 8) {
    case IMAGE_FILE_MACHINE_I386: return "";
    case IMAGE_FILE_MACHINE_AMD64: return "a 64-bit (x86-64) module";
    case IMAGE_FILE_MACHINE_ARM64: return "a 64-bit ARM module";
    default: return "a module for another processor";
  }
}

void* OpenModule(const std::string& path, std::string& error) {
  const std::wstring widePath = Wide(path);
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "cannot load " + path + ": it is a folder";
    return nullptr;
  }
  HMODULE module = LoadLibraryW(widePath.c_str());
  if (module != nullptr) return reinterpret_cast<void*>(module);
  const DWORD code = GetLastError();
  const std::string machine = code == ERROR_BAD_EXE_FORMAT ? OtherMachine(widePath) : "";
  error = "cannot load " + path + ": " +
          (machine.empty() ? SystemMessage(code, path) : machine + "; this program loads 32-bit (i386) modules only");
  return nullptr;
}

std::string ProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return Utf8(buffer.substr(0, length));
    buffer.resize(buffer.size() * 2);
  }
}
void* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseModule(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* OpenModule(const std::string& path, std::string& error) {
  // RTLD_LOCAL: the module's symbols stay its own, as on Windows.  A path
  // without a slash would be searched for; the host names its file exactly.
  const std::string exact = path.find('/') == std::string::npos ? "./" + path : path;
  struct stat status;
  if (stat(exact.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    error = "cannot load " + path + ": it is a folder";
    return nullptr;
  }
  void* handle = dlopen(exact.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = "cannot load " + path + ": " + dlerror();
  return handle;
}
void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void CloseModule(void* handle) { dlclose(handle); }

std::string ProgramPath() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  return length > 0 && static_cast<size_t>(length) < sizeof buffer ? std::string(buffer, size_t(length))
                                                                     : std::string();
}
#endif

}  // namespace

std::string ModuleBesideProgram() {
  const std::string program = ProgramPath();
  const size_t separator = program.find_last_of("\\/");
  if (separator == std::string::npos) return kModuleFileName;
  return program.substr(0, separator + 1) + kModuleFileName;
}

std::unique_ptr<PluginModule> PluginModule::LoadAsPresent(const std::string& path, std::string& error,
                                                         std::vector<std::string>& missing) {
  missing.clear();
  void* handle = OpenModule(path, error);
  if (handle == nullptr) return nullptr;

  std::unique_ptr<PluginModule> module(new PluginModule(handle));
  for (size_t i = 0; i < kExportCount; ++i) {
    module->addresses_[i] = FindSymbol(handle, kExportNames[i]);
    if (module->addresses_[i] == nullptr) missing.push_back(kExportNames[i]);
  }
  return module;
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
  std::vector<std::string> missing;
  std::unique_ptr<PluginModule> module = LoadAsPresent(path, error, missing);
  if (module && !missing.empty()) {
    error = path + " lacks the export(s) ";
    for (size_t i = 0; i < missing.size(); ++i) error += (i ? ", " : "") + missing[i];
    return nullptr;  // the destructor unloads the module
  }
  return module;
}

PluginModule::~PluginModule() { CloseModule(handle_); }

const void* PluginModule::ExportAddress(const char* name) const { return FindSymbol(handle_, name); }

}  // namespace tessellum::host
