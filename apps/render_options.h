// The command line of tessellum-render: every option, its default and its
// check.  Parsing needs no module; what depends on the module (the formula
// names, the preset iteration limit) is resolved once it is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colour_map.h"
#include "view.h"

namespace tessellum::preview {

// Images are bounded so that the counts and the picture of the largest one
// still fit the address space of a 32-bit Windows process.
inline constexpr int32_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;  // 67108864, e.g. 8192x8192
// Each thread reserves its stack in that address space too; this many still
// leave room for the largest picture.
inline constexpr int32_t kMaxThreads = 256;
// The limit for formulas whose settings the module does not preset.
inline constexpr int32_t kFallbackIterations = 100;

struct RenderOptions {
  std::string formula;  // a number or a name, matched against the catalogue
  ImageSize size{};
  std::optional<PlanePoint> centre;  // default: the formula's whole figure
  std::optional<double> viewWidth;
  std::optional<int32_t> maxIterations;
  std::optional<std::array<double, 3>> radii;
  std::vector<Rgb> gradient;
  std::optional<double> speed;  // default: the formula's own (figures.h)
  Rgb limitColour{};
  int32_t threads = 0;  // 0 until read: all cores
  std::string pngPath;     // empty: no picture
  std::string countsPath;  // empty: no counts file
  std::string modulePath;  // empty: the module beside the program
  std::string fromPath;    // the picture whose command --from took, if any
  bool quiet = false;
  bool progress = false;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name.  On a bad argument returns
// false with one line in `error` that names the option and the problem.
// `defaultThreads` is what --threads means when absent (all cores).  With
// --from PICTURE, the options of the picture's command come first, so that
// those given beside it change them.
bool ParseRenderOptions(const std::vector<std::string>& arguments, int32_t defaultThreads, RenderOptions& options,
                        std::string& error);

// The keyword of the picture's text that holds RenderCommand, which --from
// reads back.
inline constexpr const char* kCommandKeyword = "Tessellum command";

// The command that renders a picture again, as the picture carries it:
// "tessellum-render --formula F --size WxH --centre X,Y --width W
// --iterations N [--radii R1,R2,R3] --gradient C,... --speed S
// --limit-colour C", the view and colours as resolved, every number the
// shortest text that reads back as it.  The radii appear where they were
// given; otherwise the module's own block decides, as it did.
std::string RenderCommand(int32_t formula, ImageSize size, const View& view, int32_t maxIterations,
                          const RenderOptions& options, double speed);

// --help, wrapped to `columns`.
std::string RenderUsage(const char* moduleFileName, size_t columns = 80);

// One formula of a module's catalogue.
struct CatalogueName {
  int32_t formula;
  std::string name;
  std::string equationLabel;
};

// What a formula selector names: `formula` when it names exactly one, else
// the formulas whose name or label it starts (none, or two and more).
struct FormulaMatch {
  std::optional<int32_t> formula;
  std::vector<int32_t> candidates;
};

// The formula that `selector` names: its number, or its name or equation label
// compared by letters and digits only, ignoring case ("apollo-circles" names
// "Apollo Circles"), or the start of exactly one name or label ("sierpinski").
FormulaMatch ResolveFormula(const std::string& selector, const std::vector<CatalogueName>& catalogue);

}  // namespace tessellum::preview
