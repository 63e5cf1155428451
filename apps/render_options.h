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
inline constexpr int32_t kMaxThreads = 1024;
// The limit for formulas whose settings the module does not preset.
inline constexpr int32_t kFallbackIterations = 100;

struct RenderOptions {
  std::string formula;  // a number or a name, matched against the catalogue
  ImageSize size{800, 600};
  std::optional<PlanePoint> centre;  // default: the formula's whole figure
  std::optional<double> viewWidth;
  std::optional<int32_t> maxIterations;
  std::optional<std::array<double, 3>> radii;
  std::vector<Rgb> gradient;
  double speed = 1.0;
  Rgb limitColour{0, 0, 0};
  int32_t threads = 1;
  std::string pngPath;     // empty: no picture
  std::string countsPath;  // empty: no counts file
  std::string modulePath;  // empty: the module beside the program
  bool quiet = false;
  bool help = false;
};

// Parses the arguments after the program name.  On a bad argument returns
// false with one line in `error` that names the option and the problem.
// `defaultThreads` is what --threads means when absent (all cores).
bool ParseRenderOptions(const std::vector<std::string>& arguments, int32_t defaultThreads, RenderOptions& options,
                        std::string& error);

std::string RenderUsage(const char* moduleFileName);

// One formula of a module's catalogue.
struct CatalogueName {
  int32_t formula;
  std::string name;
  std::string equationLabel;
};

// The formula that `selector` names: its number, or its name or equation label
// compared by letters and digits only, ignoring case ("apollo-circles" names
// "Apollo Circles"), or the start of exactly one name ("sierpinski").
std::optional<int32_t> ResolveFormula(const std::string& selector, const std::vector<CatalogueName>& catalogue);

// A view that shows the whole figure of a formula of this module with a small
// margin, at the image's aspect ratio; nullopt for a formula it does not know.
std::optional<View> WholeFigureView(int32_t formula, ImageSize size);

}  // namespace tessellum::preview
