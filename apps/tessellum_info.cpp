// tessellum-info: loads a formula module as the host does and prints what the
// host would see of it.
#include <cstdio>
#include <cstring>
#include <string>

#include "plugin_module.h"
#if defined(_WIN32)
#include "module_image.h"
#endif

namespace {

using tessellum::ApolloCircles;
using tessellum::ApolloParams;
using tessellum::HostSettings;
using tessellum::host::PluginModule;

constexpr int32_t kFormulaCount = 3;

// Control characters and quotes escaped, so that every byte of a text shows.
std::string Escaped(const char* text) {
  std::string out;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
    switch (*c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (*c < 0x20 || *c >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", *c);
          out += hex;
        } else {
          out += static_cast<char>(*c);
        }
    }
  }
  return out;
}

std::string Quoted(const char* text) {
  if (text == nullptr) return "null";
  std::string quoted = "\"";
  quoted += Escaped(text);
  quoted += '"';
  return quoted;
}

std::string Hex(const void* bytes, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<const unsigned char*>(bytes)[i]);
    out += pair;
  }
  return out;
}

// The host settings record, filled with a marker so that untouched bytes show.
struct SettingsOutcome {
  bool settingAWritten, settingBWritten;
  int32_t settingA, settingB;
  bool otherBytesTouched;
};

SettingsOutcome QuerySettings(const PluginModule& module, int32_t formula) {
  HostSettings settings;
  std::memset(&settings, 0xA5, sizeof settings);
  HostSettings before = settings;
  module.GetSettings(formula, 0, &settings);
  SettingsOutcome outcome{settings.settingA != before.settingA, settings.settingB != before.settingB,
                          settings.settingA, settings.settingB, false};
  before.settingA = settings.settingA;
  before.settingB = settings.settingB;
  outcome.otherBytesTouched = std::memcmp(&before, &settings, sizeof settings) != 0;
  return outcome;
}

void PrintExports(const PluginModule& module, bool json) {
#if defined(_WIN32)
  const tessellum::host::ModuleImage image = tessellum::host::ReadModuleImage(module.NativeHandle());
  if (json) {
    std::printf("  \"machine\": %u,\n  \"exportTableName\": %s,\n  \"exports\": [", image.machine,
                Quoted(image.exportTableName.c_str()).c_str());
    for (size_t i = 0; i < image.exports.size(); ++i) {
      std::printf("%s{\"ordinal\": %u, \"name\": %s}", i ? ", " : "", image.exports[i].ordinal,
                  Quoted(image.exports[i].name.c_str()).c_str());
    }
    std::printf("],\n  \"imports\": [");
    for (size_t i = 0; i < image.importedDlls.size(); ++i) {
      std::printf("%s%s", i ? ", " : "", Quoted(image.importedDlls[i].c_str()).c_str());
    }
    std::printf("],\n");
  } else {
    std::printf("machine 0x%04x, export table names \"%s\"\nexports\n", image.machine,
                Escaped(image.exportTableName.c_str()).c_str());
    for (const auto& entry : image.exports) std::printf("  @%u %s\n", entry.ordinal, entry.name.c_str());
    std::printf("imports\n");
    for (const auto& dll : image.importedDlls) std::printf("  %s\n", dll.c_str());
  }
#else
  if (json) {
    std::printf("  \"exports\": [");
    bool first = true;
    for (const char* name : tessellum::host::kExportNames) {
      std::printf("%s{\"name\": %s}", first ? "" : ", ", Quoted(name).c_str());
      first = false;
    }
    std::printf("],\n");
  } else {
    std::printf("exports (bound by name)\n");
    for (const char* name : tessellum::host::kExportNames) {
      std::printf("  %s at %p\n", name, module.ExportAddress(name));
    }
  }
#endif
}

void PrintCatalogue(const PluginModule& module, bool json) {
  if (json) std::printf("  \"formulas\": [\n");
  for (int32_t formula = 0; formula < kFormulaCount; ++formula) {
    const char* name = module.GetFractalName(formula);
    const char* label = module.GetEquationLabel(formula);
    const char* description = module.GetFractalDescription(formula);
    const SettingsOutcome settings = QuerySettings(module, formula);
    const auto length = [](const char* text) { return text ? static_cast<long>(std::strlen(text)) : -1L; };
    if (json) {
      const auto jsonLength = [&length](const char* text) {
        return text ? std::to_string(length(text)) : std::string("null");
      };
      std::printf("    {\"formula\": %d, \"name\": %s, \"nameLength\": %s, \"equationLabel\": %s, "
                  "\"equationLabelLength\": %s, \"description\": %s, \"descriptionLength\": %s, "
                  "\"reflectType\": %d, \"settings\": {",
                  formula, Quoted(name).c_str(), jsonLength(name).c_str(), Quoted(label).c_str(),
                  jsonLength(label).c_str(), Quoted(description).c_str(), jsonLength(description).c_str(),
                  module.GetReflectType(formula));
      bool first = true;
      if (settings.settingAWritten) { std::printf("\"settingA\": %d", settings.settingA); first = false; }
      if (settings.settingBWritten) std::printf("%s\"settingB\": %d", first ? "" : ", ", settings.settingB);
      std::printf("}, \"otherSettingBytesTouched\": %s}%s\n", settings.otherBytesTouched ? "true" : "false",
                  formula + 1 < kFormulaCount ? "," : "");
    } else {
      std::printf("formula %d\n", formula);
      std::printf("  name         %s (%ld characters)\n", Quoted(name).c_str(), length(name));
      std::printf("  label        %s (%ld characters)\n", Quoted(label).c_str(), length(label));
      std::printf("  description  %s (%ld bytes)\n", Quoted(description).c_str(), length(description));
      std::printf("  reflect type %d\n", module.GetReflectType(formula));
      std::printf("  settings     ");
      if (!settings.settingAWritten && !settings.settingBWritten) std::printf("nothing written");
      if (settings.settingAWritten) std::printf("settingA = %d  ", settings.settingA);
      if (settings.settingBWritten) std::printf("settingB = %d", settings.settingB);
      std::printf("%s\n", settings.otherBytesTouched ? "  (and other bytes changed!)" : "");
    }
  }
  if (json) std::printf("  ],\n");
}

void PrintDefaultBlock(const PluginModule& module, bool json) {
  ApolloParams* block = nullptr;
  int32_t size = -1;
  module.Constructor(ApolloCircles, &block, &size);
  if (json) {
    std::printf("  \"defaultBlock\": {\"size\": %d, \"bytes\": \"%s\"}", size,
                block ? Hex(block, sizeof *block).c_str() : "");
  } else {
    std::printf("default Apollo Circles block (size %d)\n  %s\n", size,
                block ? Hex(block, sizeof *block).c_str() : "(none)");
    if (block) {
      std::printf("  radii %.17g %.17g %.17g\n", block->radius1, block->radius2, block->radius3);
    }
  }
  module.Destructor(ApolloCircles, block);
}

void PrintVersionResource([[maybe_unused]] const std::string& path, bool json) {
#if defined(_WIN32)
  const tessellum::host::VersionResource version = tessellum::host::ReadVersionResource(path);
  if (json) {
    std::printf(",\n  \"versionResource\": ");
    if (!version.present) {
      std::printf("null");
      return;
    }
    std::printf("{\"fileVersion\": \"%u.%u.%u.%u\", \"productVersion\": \"%u.%u.%u.%u\", "
                "\"fileFlagsMask\": %u, \"fileFlags\": %u, \"fileOS\": %u, \"fileType\": %u, "
                "\"fileSubtype\": %u, \"fileDate\": \"%u.%u\", \"translations\": [",
                version.fileVersionMS >> 16, version.fileVersionMS & 0xFFFF, version.fileVersionLS >> 16,
                version.fileVersionLS & 0xFFFF, version.productVersionMS >> 16, version.productVersionMS & 0xFFFF,
                version.productVersionLS >> 16, version.productVersionLS & 0xFFFF, version.fileFlagsMask,
                version.fileFlags, version.fileOS, version.fileType, version.fileSubtype, version.fileDateMS,
                version.fileDateLS);
    for (size_t i = 0; i < version.translations.size(); ++i) {
      std::printf("%s[%u, %u]", i ? ", " : "", version.translations[i].first, version.translations[i].second);
    }
    std::printf("], \"strings\": {");
    for (size_t i = 0; i < version.strings.size(); ++i) {
      std::printf("%s%s: %s", i ? ", " : "", Quoted(version.strings[i].first.c_str()).c_str(),
                  Quoted(version.strings[i].second.c_str()).c_str());
    }
    std::printf("}}");
    return;
  }
  std::printf("version resource\n");
  if (!version.present) {
    std::printf("  (none)\n");
    return;
  }
  std::printf("  file version    %u.%u.%u.%u\n", version.fileVersionMS >> 16, version.fileVersionMS & 0xFFFF,
              version.fileVersionLS >> 16, version.fileVersionLS & 0xFFFF);
  std::printf("  product version %u.%u.%u.%u\n", version.productVersionMS >> 16, version.productVersionMS & 0xFFFF,
              version.productVersionLS >> 16, version.productVersionLS & 0xFFFF);
  std::printf("  flags mask 0x%X, flags 0x%X, OS 0x%X, type %u, subtype %u, date %u.%u\n", version.fileFlagsMask,
              version.fileFlags, version.fileOS, version.fileType, version.fileSubtype, version.fileDateMS,
              version.fileDateLS);
  for (const auto& [language, codePage] : version.translations) {
    std::printf("  translation     0x%04X, 0x%04X\n", language, codePage);
  }
  for (const auto& [name, value] : version.strings) {
    std::printf("  %-16s %s\n", name.c_str(), Quoted(value.c_str()).c_str());
  }
#else
  (void)json;
#endif
}

void PrintUsage(FILE* stream) {
  std::fprintf(stream,
               "usage: tessellum-info [--json] [MODULE]\n"
               "Loads a Tessellum formula module as the host does and prints what the host sees:\n"
               "its exports, the catalogue of every formula, what GetSettings writes, the default\n"
               "Apollo Circles parameter block and, for a DLL, its version resource.\n"
               "  MODULE   the module to load (default: %s beside this program)\n"
               "  --json   print one JSON object instead of text\n",
               tessellum::host::kModuleFileName);
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::string path = tessellum::host::ModuleBesideProgram();
  bool pathGiven = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    } else if (argv[i][0] == '-' || pathGiven) {
      std::fprintf(stderr, "tessellum-info: unexpected argument '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    } else {
      path = argv[i];
      pathGiven = true;
    }
  }

  std::string error;
  const auto module = PluginModule::Load(path, error);
  if (!module) {
    std::fprintf(stderr, "tessellum-info: %s\n", error.c_str());
    return 2;
  }

  if (json) std::printf("{\n  \"module\": %s,\n", Quoted(path.c_str()).c_str());
  else std::printf("module %s\n", path.c_str());
  PrintExports(*module, json);
  PrintCatalogue(*module, json);
  PrintDefaultBlock(*module, json);
  PrintVersionResource(path, json);
  std::printf(json ? "\n}\n" : "");
  return 0;
}
