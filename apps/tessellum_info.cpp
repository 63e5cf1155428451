// tessellum-info: loads a formula module as the host does and prints what the
// host would see of it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "module_catalogue.h"
#include "plugin_module.h"
#if defined(_WIN32)
#include "module_image.h"
#endif

namespace {

using tessellum::ApolloCircles;
using tessellum::ApolloParams;
using tessellum::HostSettings;
using tessellum::host::PluginModule;
using namespace tessellum::preview;

// The status for bad arguments, for a module that does not load, and for one that loads but lacks
// exports; that last case still prints its whole report first.
constexpr int kBadInput = 2;

// The symmetry codes whose meaning the module's catalogue documents.
const char* SymmetryName(int32_t code) {
  // A code other than 0 and 3 comes out as "unnamed"; the callers print the number beside the
  // name, so nothing is lost.
  switch (code) {
    case 0: return "none";
    case 3: return "about both axes";
    default: return "unnamed";
  }
}

// A number as JSON has it: the shortest text that reads back, or null for
// what JSON cannot write.
std::string JsonNumber(double value) { return std::isfinite(value) ? ShortestText(value) : "null"; }

// Control characters and quotes escaped, so that every byte of a text shows;
// a byte beyond ASCII shown as the character of that number, as the
// catalogue's texts are bytes of the host's single-byte code page, or passed
// on unchanged where the text is UTF-8 (a file name, a version string).
std::string Escaped(const char* text, bool utf8 = false) {
  std::string out;
  // The bytes are read as unsigned, so that 0xE9 compares as 233. As a negative char it would pass
  // the test for control characters even in UTF-8 text, and would print with its sign extended.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
    switch (*c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (*c < 0x20 || *c == 0x7F || (*c > 0x7F && !utf8)) {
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

// A null pointer gives the bare word null, without quotes, so a module that returns no text can be
// told from one that returns an empty text, shown as "". Both output styles rely on this.
std::string Quoted(const char* text, bool utf8 = false) {
  if (text == nullptr) return "null";
  std::string quoted = "\"";
  quoted += Escaped(text, utf8);
  quoted += '"';
  return quoted;
}

// Two lower-case digits for each byte in memory order, so a 32-bit 1 on a little-endian machine
// reads 01000000.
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
  // The two flags say whether the values differ from the marker. While a flag is false its value
  // is still the marker, 0xA5A5A5A5 or -1515870811, and must not be shown as a setting.
  bool settingAWritten, settingBWritten;
  int32_t settingA, settingB;
  bool otherBytesTouched;
};

// Finds what GetSettings writes by comparing the record before and after the call. The caller
// checks first that the module has this export.
SettingsOutcome QuerySettings(const PluginModule& module, int32_t formula) {
  HostSettings settings;
  // The marker is not zero, because a module may well write 0 as a setting, and over a zeroed
  // record that would look like nothing written.
  std::memset(&settings, 0xA5, sizeof settings);
  HostSettings before = settings;
  module.GetSettings(formula, 0, &settings);
  SettingsOutcome outcome{settings.settingA != before.settingA, settings.settingB != before.settingB,
                          settings.settingA, settings.settingB, false};
  // The two known settings are copied into the earlier record, so that the comparison of the whole
  // records below can differ only in the bytes outside them.
  before.settingA = settings.settingA;
  before.settingB = settings.settingB;
  outcome.otherBytesTouched = std::memcmp(&before, &settings, sizeof settings) != 0;
  return outcome;
}

std::string JsonList(const std::vector<std::string>& names) {
  std::string list = "[";
  for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + Quoted(names[i].c_str());
  return list + "]";
}

// Under Windows the lists come from the image of the loaded module, with ordinals and imports;
// elsewhere only the names in kExportNames can be asked for, one by one. In JSON each part ends
// with a comma, as PrintCatalogue always adds a member after it.
void PrintExports(const PluginModule& module, const std::vector<std::string>& missing, bool json) {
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
    // Absent names are skipped, so the position in the list cannot tell whether a comma is due;
    // this flag turns false at the first name printed.
    bool first = true;
    for (const char* name : tessellum::host::kExportNames) {
      if (!module.Has(name)) continue;
      std::printf("%s{\"name\": %s}", first ? "" : ", ", Quoted(name).c_str());
      first = false;
    }
    std::printf("],\n");
  } else {
    std::printf("exports (bound by name)\n");
    for (const char* name : tessellum::host::kExportNames) {
      if (module.Has(name)) std::printf("  %s at %p\n", name, module.ExportAddress(name));
    }
  }
#endif
  // Both platforms share this part. JSON carries the list even when it is empty, as [], while the
  // text leaves the heading out.
  if (json) {
    std::printf("  \"missingExports\": %s,\n", JsonList(missing).c_str());
  } else if (!missing.empty()) {
    std::printf("missing exports\n");
    for (const std::string& name : missing) std::printf("  %s\n", name.c_str());
  }
}

// Each formula the catalogue probe finds, as far as the module's exports tell:
// a text or a code whose export is missing is left out.
void PrintCatalogue(const PluginModule& module, bool json) {
  const std::vector<CatalogueName> catalogue = ReadCatalogue(module);
  // Calls a text getter through a member pointer, but only when its export is present. The null it
  // returns otherwise is never printed, since the loops below test the same export name again and
  // skip the field.
  const auto text = [&module](const char* exportName, const char* (PluginModule::*get)(int32_t) const,
                              int32_t formula) -> const char* {
    return module.Has(exportName) ? (module.*get)(formula) : nullptr;
  };
  // A null text has length -1, which keeps it apart from the 0 of an empty one. The count is of
  // the raw bytes, before escaping: a line end of \r\n counts 2 although it prints as four
  // characters.
  const auto length = [](const char* text) { return text ? static_cast<long>(std::strlen(text)) : -1L; };
  if (json) std::printf("  \"formulas\": [\n");
  for (const CatalogueName& entry : catalogue) {
    const int32_t formula = entry.formula;
    struct Field {
      const char* jsonName;
      const char* textName;
      const char* unit;
      const char* exportName;
      const char* value;
    } const fields[] = {
        {"name", "name        ", "characters", "GetFractalName",
         text("GetFractalName", &PluginModule::GetFractalName, formula)},
        {"equationLabel", "label       ", "characters", "GetEquationLabel",
         text("GetEquationLabel", &PluginModule::GetEquationLabel, formula)},
        {"description", "description ", "bytes", "GetFractalDescription",
         text("GetFractalDescription", &PluginModule::GetFractalDescription, formula)},
    };
    if (json) {
      std::printf("    {\"formula\": %d", formula);
      for (const Field& field : fields) {
        // A missing export leaves the key out altogether, whereas an export that returned null
        // shows the key with the value null.
        if (!module.Has(field.exportName)) continue;
        // JSON writes null for the length of a null text, where the text output shows the -1.
        std::printf(", \"%s\": %s, \"%sLength\": %s", field.jsonName, Quoted(field.value).c_str(), field.jsonName,
                    field.value ? std::to_string(length(field.value)).c_str() : "null");
      }
      if (module.Has("GetReflectType")) {
        const int32_t code = module.GetReflectType(formula);
        std::printf(", \"reflectType\": %d, \"symmetry\": \"%s\"", code, SymmetryName(code));
      }
      if (module.Has("GetSettings")) {
        const SettingsOutcome settings = QuerySettings(module, formula);
        std::printf(", \"settings\": {");
        bool first = true;
        // Either setting may be written without the other, so the comma before settingB depends on
        // settingA having been printed. With neither written the object is empty, {}.
        if (settings.settingAWritten) { std::printf("\"settingA\": %d", settings.settingA); first = false; }
        if (settings.settingBWritten) std::printf("%s\"settingB\": %d", first ? "" : ", ", settings.settingB);
        std::printf("}, \"otherSettingBytesTouched\": %s", settings.otherBytesTouched ? "true" : "false");
      }
      // The loop variable refers to the element inside the vector, so comparing addresses finds
      // the last formula, which must have no comma after it. A copy in the loop would break this
      // test.
      std::printf("}%s\n", &entry != &catalogue.back() ? "," : "");
    } else {
      std::printf("formula %d\n", formula);
      for (const Field& field : fields) {
        if (!module.Has(field.exportName)) continue;
        std::printf("  %s %s (%ld %s)\n", field.textName, Quoted(field.value).c_str(), length(field.value), field.unit);
      }
      if (module.Has("GetReflectType")) {
        const int32_t code = module.GetReflectType(formula);
        std::printf("  reflect type %d (symmetry %s)\n", code, SymmetryName(code));
      }
      if (module.Has("GetSettings")) {
        const SettingsOutcome settings = QuerySettings(module, formula);
        std::printf("  settings     ");
        if (!settings.settingAWritten && !settings.settingBWritten) std::printf("nothing written");
        if (settings.settingAWritten) std::printf("settingA = %d  ", settings.settingA);
        if (settings.settingBWritten) std::printf("settingB = %d", settings.settingB);
        std::printf("%s\n", settings.otherBytesTouched ? "  (and other bytes changed!)" : "");
      }
    }
  }
  if (json) std::printf("  ],\n");
}

// The block Constructor makes for Apollo Circles: its bytes, and what they
// hold.  Left out when the module lacks Constructor or Destructor.
void PrintDefaultBlock(const PluginModule& module, bool json) {
  // Both exports are needed, since a block that Constructor made could not be given back without
  // Destructor. JSON keeps the key, with null, so that the object has the same members either way.
  if (!module.Has("Constructor") || !module.Has("Destructor")) {
    if (json) std::printf("  \"defaultBlock\": null");
    return;
  }
  // No block and a size of -1 are set beforehand, so that a Constructor which leaves either one
  // alone shows as "(none)" or as size -1.
  ApolloParams* block = nullptr;
  int32_t size = -1;
  module.Constructor(ApolloCircles, &block, &size);
  if (json) {
    // The string from Hex is a temporary that lives to the end of the whole printf call, so its
    // c_str may be passed here but not kept for a later statement. No comma or line end follows
    // the block, as PrintVersionResource begins with its own.
    std::printf("  \"defaultBlock\": {\"size\": %d, \"bytes\": \"%s\"", size, block ? Hex(block, sizeof *block).c_str() : "");
    if (block) {
      std::printf(", \"tag\": %u, \"version\": %d, \"blockSize\": %d, \"radii\": [%s, %s, %s]", block->tag,
                  block->version, block->size, JsonNumber(block->radius1).c_str(), JsonNumber(block->radius2).c_str(),
                  JsonNumber(block->radius3).c_str());
    }
    std::printf("}");
  } else {
    std::printf("default Apollo Circles block (size %d)\n  %s\n", size,
                block ? Hex(block, sizeof *block).c_str() : "(none)");
    if (block) {
      std::printf("  tag %u, version %d, size %d\n  radii %s %s %s\n", block->tag, block->version, block->size,
                  ShortestText(block->radius1).c_str(), ShortestText(block->radius2).c_str(),
                  ShortestText(block->radius3).c_str());
    }
  }
  // The block goes back only now, after the last read of its fields above.
  module.Destructor(ApolloCircles, block);
}

// Prints only on Windows. In JSON it writes its own leading comma, so that where it prints nothing
// the object still ends correctly after defaultBlock.
void PrintVersionResource([[maybe_unused]] const std::string& path, bool json) {
#if defined(_WIN32)
  const tessellum::host::VersionResource version = tessellum::host::ReadVersionResource(path);
  if (json) {
    std::printf(",\n  \"versionResource\": ");
    // A module without the resource gives null here, and "(none)" in the text output.
    if (!version.present) {
      std::printf("null");
      return;
    }
    // Each version is two 32-bit numbers holding two parts apiece, the first in the upper half:
    // 0x00020005 gives 2 and 5, printed as 2.5. The date is shown as its two numbers, unsplit.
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
      // The name is escaped byte by byte, but the value is passed as UTF-8, so that its characters
      // beyond ASCII stay readable.
      std::printf("%s%s: %s", i ? ", " : "", Quoted(version.strings[i].first.c_str()).c_str(),
                  Quoted(version.strings[i].second.c_str(), true).c_str());
    }
    // Closes the strings and the resource; the brace of the whole object is left to Run.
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
    std::printf("  %-16s %s\n", name.c_str(), Quoted(value.c_str(), true).c_str());
  }
#else
  (void)json;
#endif
}

// What the command line asked for. The path holds the default before parsing starts, so only
// pathGiven can tell whether the user named a module.
struct InfoOptions {
  bool json = false;
  bool help = false;
  bool version = false;
  std::string path;
  bool pathGiven = false;
};

// Like the two readers after it, this has the signature the option table wants; it ignores the
// value and cannot fail.
bool ReadJson(const std::string&, InfoOptions& options, std::string&) {
  options.json = true;
  return true;
}

bool ReadHelp(const std::string&, InfoOptions& options, std::string&) {
  options.help = true;
  return true;
}

bool ReadVersion(const std::string&, InfoOptions& options, std::string&) {
  options.version = true;
  return true;
}

bool ReadModulePath(const std::string& value, InfoOptions& options, std::string& error) {
  if (value.empty()) {
    error = "MODULE needs a file name, not ''";
    return false;
  }
  if (options.pathGiven) {
    error = "unexpected argument '" + value + "': one MODULE only";
    return false;
  }
  options.path = value;
  options.pathGiven = true;
  return true;
}

// ParseCommandLine and Help both work from this table, so an entry added here is accepted and
// listed in the usage together.
const std::vector<Option<InfoOptions>> kInfoOptions = {
    {"--json", "", "", nullptr, "print one JSON object instead of text", nullptr, ReadJson},
    {"--help", "-h", "", nullptr, "this text", nullptr, ReadHelp},
    {"--version", "", "", nullptr, "the program's version", nullptr, ReadVersion},
};

// MODULE is not in the option table, so its help entry is composed here by hand, ahead of the
// entries that Help makes from the table.
std::string Usage(size_t columns) {
  return "usage: tessellum-info [--json] [MODULE]\n" +
         WrappedText("Loads a Tessellum formula module as the host does and prints what the host sees: its exports, "
                     "the catalogue of every formula, what GetSettings writes, the default Apollo Circles parameter "
                     "block and, for a DLL, its version resource.  A module that lacks exports is shown as far as the "
                     "others tell, and ends with status 2.",
                     columns) +
         HelpOfOption("MODULE", "", "", nullptr,
                      std::string("the module to load (default: ") + tessellum::host::kModuleFileName +
                          " beside this program)",
                      nullptr, columns) +
         Help<InfoOptions>(kInfoOptions, columns);
}

int Run(int argc, char** argv) {
  InfoOptions options;
  // Set before parsing, so that ReadModulePath replaces it only when a module is named.
  options.path = tessellum::host::ModuleBesideProgram();
  std::string error;
  if (!ParseCommandLine<InfoOptions>(kInfoOptions, ProgramArguments(argc, argv), options, error, ReadModulePath,
                                     "MODULE")) {
    std::fprintf(stderr, "tessellum-info: %s\n", error.c_str());
    return kBadInput;
  }
  // Help and version are answered before the module is loaded, so they work without one. Arguments
  // are checked earlier still, so a bad one beside --help is an error, and --help wins over
  // --version.
  if (options.help) {
    std::fputs(Usage(OutputColumns()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(VersionLine("tessellum-info").c_str());
    return 0;
  }
  const bool json = options.json;
  const std::string& path = options.path;

  std::vector<std::string> missing;
  // A module that lacks exports is still returned, with their names in the list; this is why the
  // printing functions ask Has before they call an export. Only a null result ends the run here.
  const auto module = PluginModule::LoadAsPresent(path, error, missing);
  if (!module) {
    std::fprintf(stderr, "tessellum-info: %s\n", error.c_str());
    return kBadInput;
  }

  if (json) std::printf("{\n  \"module\": %s,\n", Quoted(path.c_str(), true).c_str());
  else std::printf("module %s\n", path.c_str());
  // The order matters in JSON: these functions write consecutive pieces of one object, and each
  // counts on the comma that the one before it left or omitted.
  PrintExports(*module, missing, json);
  PrintCatalogue(*module, json);
  PrintDefaultBlock(*module, json);
  PrintVersionResource(path, json);
  // Ends the line left open by the last member and closes the object; in text mode the format is
  // empty and nothing is printed.
  std::printf(json ? "\n}\n" : "");
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    // Standard output is buffered, so it is flushed first; otherwise the message could appear
    // ahead of the report when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "tessellum-info: %s lacks the export(s) %s\n", path.c_str(), names.c_str());
    return kBadInput;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before Run, which may print file names and version strings as UTF-8.
  ShowUtf8OnConsole();
  // Run is an argument, so it has finished printing before StatusAfterStandardOutput is entered
  // with its status.
  return StatusAfterStandardOutput("tessellum-info", Run(argc, argv));
}
