#include "render_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace tessellum::preview {

namespace {

// A cyclic walk from deep blue through teal and sand to rust, and back.
constexpr const char* kDefaultGradient = "0b1d51,2a6f97,61c0bf,f4e285,f08a4b,8c2f39";

std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<double> ParseFinite(const std::string& text) {
  const std::optional<double> value = ParseNumber(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseInteger(const std::string& text) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

// Numbers separated by commas, exactly `count` of them, all finite.
std::optional<std::vector<double>> ParseFiniteList(const std::string& text, size_t count) {
  std::vector<double> values;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::optional<double> value = ParseFinite(text.substr(start, comma - start));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

bool ParseSize(const std::string& text, ImageSize& size, std::string& error) {
  const size_t cross = text.find('x');
  const std::optional<int64_t> width = ParseInteger(text.substr(0, cross));
  const std::optional<int64_t> height =
      cross == std::string::npos ? std::nullopt : ParseInteger(text.substr(cross + 1));
  if (!width || !height) {
    error = "--size '" + text + "' is not WIDTHxHEIGHT in pixels, e.g. 800x600";
    return false;
  }
  if (*width < 1 || *height < 1 || *width > kMaxImageSide || *height > kMaxImageSide ||
      *width * *height > kMaxImagePixels) {
    error = "--size " + text + " is out of bounds: each side 1 to " + std::to_string(kMaxImageSide) +
            " pixels, at most " + std::to_string(kMaxImagePixels) + " pixels in all";
    return false;
  }
  size = ImageSize{static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
  return true;
}

std::string Normalised(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

}  // namespace

bool ParseRenderOptions(const std::vector<std::string>& arguments, int32_t defaultThreads, RenderOptions& options,
                        std::string& error) {
  options = RenderOptions{};
  options.threads = defaultThreads;
  options.gradient = *ParseGradient(kDefaultGradient);

  // Each option that takes a value, by its long name, with its check.
  using Handler = std::function<bool(const std::string& value)>;
  const std::map<std::string, Handler> valued = {
      {"--formula",
       [&](const std::string& value) {
         options.formula = value;
         return true;
       }},
      {"--size", [&](const std::string& value) { return ParseSize(value, options.size, error); }},
      {"--centre",
       [&](const std::string& value) {
         const auto xy = ParseFiniteList(value, 2);
         if (!xy) {
           error = "--centre '" + value + "' is not two finite numbers X,Y";
           return false;
         }
         options.centre = PlanePoint{(*xy)[0], (*xy)[1]};
         return true;
       }},
      {"--width",
       [&](const std::string& value) {
         const auto width = ParseFinite(value);
         if (!width || !(*width > 0.0)) {
           error = "--width '" + value + "' is not a finite number above 0";
           return false;
         }
         options.viewWidth = *width;
         return true;
       }},
      {"--iterations",
       [&](const std::string& value) {
         const auto limit = ParseInteger(value);
         if (!limit || *limit < 1 || *limit > INT32_MAX) {
           error = "--iterations '" + value + "' is not a whole number from 1 to " + std::to_string(INT32_MAX);
           return false;
         }
         options.maxIterations = static_cast<int32_t>(*limit);
         return true;
       }},
      {"--radii",
       [&](const std::string& value) {
         const auto radii = ParseFiniteList(value, 3);
         if (!radii || !std::all_of(radii->begin(), radii->end(), [](double r) { return r > 0.0; })) {
           error = "--radii '" + value + "' is not three finite numbers above 0, R1,R2,R3";
           return false;
         }
         options.radii = std::array<double, 3>{(*radii)[0], (*radii)[1], (*radii)[2]};
         return true;
       }},
      {"--gradient",
       [&](const std::string& value) {
         const auto stops = ParseGradient(value);
         if (!stops) {
           error = "--gradient '" + value + "' is not two or more colours RRGGBB separated by commas";
           return false;
         }
         options.gradient = *stops;
         return true;
       }},
      {"--speed",
       [&](const std::string& value) {
         const auto speed = ParseFinite(value);
         if (!speed || !(*speed > 0.0)) {
           error = "--speed '" + value + "' is not a finite number above 0";
           return false;
         }
         options.speed = *speed;
         return true;
       }},
      {"--limit-colour",
       [&](const std::string& value) {
         const auto colour = ParseColour(value);
         if (!colour) {
           error = "--limit-colour '" + value + "' is not a colour RRGGBB";
           return false;
         }
         options.limitColour = *colour;
         return true;
       }},
      {"--threads",
       [&](const std::string& value) {
         const auto threads = ParseInteger(value);
         if (!threads || *threads < 1 || *threads > kMaxThreads) {
           error = "--threads '" + value + "' is not a whole number from 1 to " + std::to_string(kMaxThreads);
           return false;
         }
         options.threads = static_cast<int32_t>(*threads);
         return true;
       }},
      {"--output",
       [&](const std::string& value) {
         options.pngPath = value;
         return true;
       }},
      {"--counts",
       [&](const std::string& value) {
         options.countsPath = value;
         return true;
       }},
      {"--module",
       [&](const std::string& value) {
         options.modulePath = value;
         return true;
       }},
  };
  const std::map<std::string, std::string> aliases = {
      {"-f", "--formula"}, {"-s", "--size"},    {"-c", "--centre"},       {"--center", "--centre"},
      {"-w", "--width"},   {"-i", "--iterations"}, {"-t", "--threads"},  {"-o", "--output"},
      {"-m", "--module"},  {"--limit-color", "--limit-colour"},          {"-q", "--quiet"},
      {"-h", "--help"},
  };

  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (const auto alias = aliases.find(name); alias != aliases.end()) name = alias->second;

    if (name == "--quiet" || name == "--help") {
      if (value) {
        error = name + " takes no value";
        return false;
      }
      (name == "--quiet" ? options.quiet : options.help) = true;
      continue;
    }
    const auto handler = valued.find(name);
    if (handler == valued.end()) {
      error = "unknown option '" + arguments[i] + "' (see --help)";
      return false;
    }
    if (!value) {
      if (i + 1 == arguments.size()) {
        error = name + " needs a value (see --help)";
        return false;
      }
      value = arguments[++i];
    }
    if (!handler->second(*value)) return false;
  }
  if (options.help) return true;

  if (options.formula.empty()) {
    error = "no formula chosen: give --formula with a number or a name (see --help)";
    return false;
  }
  if (options.pngPath.empty() && options.countsPath.empty()) options.pngPath = "tessellum.png";
  if (options.pngPath == options.countsPath) {
    error = "--output and --counts name the same file '" + options.pngPath + "'";
    return false;
  }
  return true;
}

std::optional<int32_t> ResolveFormula(const std::string& selector, const std::vector<CatalogueName>& catalogue) {
  if (const std::optional<int64_t> number = ParseInteger(selector)) {
    for (const CatalogueName& entry : catalogue) {
      if (entry.formula == *number) return entry.formula;
    }
    return std::nullopt;
  }
  const std::string wanted = Normalised(selector);
  if (wanted.empty()) return std::nullopt;
  for (const CatalogueName& entry : catalogue) {
    if (Normalised(entry.name) == wanted || Normalised(entry.equationLabel) == wanted) return entry.formula;
  }
  std::optional<int32_t> byPrefix;
  for (const CatalogueName& entry : catalogue) {
    if (Normalised(entry.name).rfind(wanted, 0) == 0) {
      if (byPrefix) return std::nullopt;
      byPrefix = entry.formula;
    }
  }
  return byPrefix;
}

std::optional<View> WholeFigureView(int32_t formula, ImageSize size) {
  struct Box {
    double left, bottom, right, top;
  };
  // The figures' extents: the unit disk; the start triangle, apex (0, sqrt 3)
  // and base corners (+-2, -sqrt 3); the three starting circles of the
  // default radii, moved so that the first inner circle is at the origin.
  static constexpr Box kFigures[] = {
      {-1.0, -1.0, 1.0, 1.0},
      {-2.0, -1.7320508, 2.0, 1.7320508},
      {-1.91, -1.32, 1.23, 0.84},
  };
  if (formula < 0 || formula >= static_cast<int32_t>(std::size(kFigures))) return std::nullopt;
  const Box& box = kFigures[formula];
  constexpr double kMargin = 1.05;
  const double aspect = static_cast<double>(size.width) / size.height;
  const double width = std::max(box.right - box.left, (box.top - box.bottom) * aspect) * kMargin;
  return View{(box.left + box.right) / 2, (box.bottom + box.top) / 2, width};
}

std::string RenderUsage(const char* moduleFileName) {
  std::string text =
      "usage: tessellum-render --formula F [options]\n"
      "Loads a Tessellum formula module as the host does and renders one picture: the\n"
      "count of every pixel centre through CalcPointFloat, mapped to colours.\n"
      "\n"
      "  -f, --formula F        the formula: its number (0, 1, 2) or its name or label,\n"
      "                         letters and digits compared without case (\"apollo-circles\",\n"
      "                         \"ORB-Sierpinski\"), or the start of one name (\"four\")\n"
      "  -s, --size WxH         image size in pixels (default 800x600); each side 1 to " +
      std::to_string(kMaxImageSide) + ",\n"
      "                         at most " + std::to_string(kMaxImagePixels) + " pixels (e.g. 8192x8192)\n"
      "  -c, --centre X,Y       centre of the view in the plane (default: the middle of the\n"
      "                         formula's whole figure)\n"
      "  -w, --width W          width of the plane shown, finite and above 0 (default: the\n"
      "                         whole figure with a 5% margin); pixels are square\n"
      "  -i, --iterations N     iteration limit, 1 to 2147483647 (default: settingA as the\n"
      "                         module's GetSettings presets it, 25 for Four Circles and\n"
      "                         Apollo Circles; 100 for a formula it presets nothing for,\n"
      "                         Sierpinski's Triangle)\n"
      "      --radii R1,R2,R3   Apollo Circles only: the three starting radii, finite and\n"
      "                         above 0, handed to Constructor in a version 1 block\n"
      "                         (default: the module's own block, 0.945,0.625,0.375)\n"
      "      --gradient C,C,... the colour gradient, two or more RRGGBB stops (default\n"
      "                         0b1d51,2a6f97,61c0bf,f4e285,f08a4b,8c2f39); it repeats after\n"
      "                         its last stop\n"
      "      --speed S          gradient stops per count, finite and above 0 (default 1):\n"
      "                         count c is shown at position c * S along the gradient, so a\n"
      "                         speed below 1 spreads the counts over fewer colours\n"
      "      --limit-colour RRGGBB\n"
      "                         the colour of points whose count reaches the limit\n"
      "                         (default 000000)\n"
      "  -t, --threads N        threads that compute rows, 1 to " + std::to_string(kMaxThreads) +
      " (default: all cores)\n"
      "  -o, --output FILE      the PNG picture (default tessellum.png, unless only\n"
      "                         --counts is given)\n"
      "      --counts FILE      also (or only) the raw counts: the bytes \"TCNT\", the width\n"
      "                         and the height as 32-bit little-endian integers, then one\n"
      "                         32-bit little-endian signed count per pixel, row by row\n"
      "                         from the top, each row from the left\n"
      "  -m, --module PATH      the module to load (default: MODULE beside this program)\n"
      "  -q, --quiet            no progress bar and no summary line\n"
      "  -h, --help             this text\n"
      "\n"
      "Pixel (column c, row r) of a W x H image shows the point\n"
      "  x = X + (2c + 1 - W) * h,  y = Y + (H - 1 - 2r) * h,  with h = width / (2W),\n"
      "each operation rounded to double in this order; row 0 is the top row.\n"
      "Files are written beside their final names and renamed when complete. The progress\n"
      "bar appears only when standard error is a terminal. Bad options end the program\n"
      "with status 2 before any work; a failure while writing ends it with status 1.\n";
  const std::string placeholder = "MODULE";
  text.replace(text.find(placeholder), placeholder.size(), moduleFileName);
  return text;
}

}  // namespace tessellum::preview
