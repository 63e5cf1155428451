// tessellum-render: a preview of what a formula module draws, rendered the way
// the host renders it.  It loads the module by path, reads the catalogue and
// the preset settings, has a parameter block made for Apollo Circles, asks
// CalcPointFloat for the count of every pixel centre, gives the block back,
// unloads the module, and maps the counts to colours.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image_files.h"
#include "pending_file.h"
#include "plugin_module.h"
#include "progress_bar.h"
#include "render_counts.h"
#include "render_options.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using tessellum::ApolloCircles;
using tessellum::ApolloParams;
using tessellum::HostSettings;
using tessellum::PointRequest;
using tessellum::host::PluginModule;
using namespace tessellum::preview;

constexpr int kBadInput = 2;
constexpr int kFailed = 1;
constexpr int kInterrupted = 130;


// Formula numbers are probed upwards from 0 until the module names none; a
// module that names this many is not asked for more.
constexpr int32_t kMaxCatalogueEntries = 256;

std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted.store(true); }

// The shortest text that reads back as the same double.
std::string Shortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "tessellum-render: %s\n", message.c_str());
  return status;
}

// Entry i is formula i: the numbers are probed upwards from 0.
std::vector<CatalogueName> ReadCatalogue(const PluginModule& module) {
  std::vector<CatalogueName> catalogue;
  for (int32_t formula = 0; formula < kMaxCatalogueEntries; ++formula) {
    const char* name = module.GetFractalName(formula);
    if (name == nullptr) break;
    const char* label = module.GetEquationLabel(formula);
    catalogue.push_back(CatalogueName{formula, name, label != nullptr ? label : ""});
  }
  return catalogue;
}

std::string CatalogueChoices(const std::vector<CatalogueName>& catalogue) {
  std::string choices;
  for (const CatalogueName& entry : catalogue) {
    choices += (choices.empty() ? "" : ", ") + std::to_string(entry.formula) + " " + entry.name;
  }
  return choices.empty() ? "none" : choices;
}

// settingA as the module presets it; nullopt when GetSettings leaves it at the
// 0 put there, or presets no usable limit.
std::optional<int32_t> PresetIterations(const PluginModule& module, int32_t formula) {
  HostSettings settings;
  std::memset(&settings, 0, sizeof settings);
  module.GetSettings(formula, 0, &settings);
  if (settings.settingA < 1) return std::nullopt;
  return settings.settingA;
}

// The parameter block a formula needs, made by the module and given back to
// it when this goes out of scope.
class ParameterBlock {
 public:
  ParameterBlock(const PluginModule& module, int32_t formula) : module_(module), formula_(formula) {}
  ~ParameterBlock() {
    if (block_ != nullptr) module_.Destructor(formula_, block_);
  }
  ParameterBlock(const ParameterBlock&) = delete;
  ParameterBlock& operator=(const ParameterBlock&) = delete;

  // Asks Constructor for a block: with the module's default radii, or adopting
  // the host's block with the given ones.
  bool Make(const std::optional<std::array<double, 3>>& radii) {
    ApolloParams hostBlock{};
    int32_t size = 0;
    if (radii) {
      hostBlock.tag = 1;
      hostBlock.version = 1;
      hostBlock.size = static_cast<int8_t>(sizeof hostBlock);
      hostBlock.radius1 = (*radii)[0];
      hostBlock.radius2 = (*radii)[1];
      hostBlock.radius3 = (*radii)[2];
      block_ = &hostBlock;
      size = static_cast<int32_t>(sizeof hostBlock);
    }
    module_.Constructor(formula_, &block_, &size);
    if (block_ == &hostBlock) block_ = nullptr;  // the module made no copy
    return block_ != nullptr;
  }

  ApolloParams* Get() const { return block_; }

 private:
  const PluginModule& module_;
  int32_t formula_;
  ApolloParams* block_ = nullptr;
};

int Run(const RenderOptions& options) {
  std::string error;
  PendingFile png, counts;
  if (!options.pngPath.empty() && !png.Open(options.pngPath, error)) return Fail(kBadInput, error);
  if (!options.countsPath.empty() && !counts.Open(options.countsPath, error)) return Fail(kBadInput, error);

  // Started first, so that the system makes the threads before the render
  // instead of during it.
  RenderWorkers workers(std::min(options.threads, options.size.height));

  const std::string modulePath = options.modulePath.empty() ? tessellum::host::ModuleBesideProgram() : options.modulePath;
  std::unique_ptr<PluginModule> module = PluginModule::Load(modulePath, error);
  if (!module) return Fail(kBadInput, error);

  const std::vector<CatalogueName> catalogue = ReadCatalogue(*module);
  const std::optional<int32_t> formula = ResolveFormula(options.formula, catalogue);
  if (!formula) {
    return Fail(kBadInput, "unknown formula '" + options.formula + "' (this module offers " +
                               CatalogueChoices(catalogue) + ")");
  }
  if (options.radii && *formula != ApolloCircles) {
    return Fail(kBadInput, "--radii applies to Apollo Circles only, not to " + catalogue[*formula].name);
  }
  const int32_t maxIterations =
      options.maxIterations.value_or(PresetIterations(*module, *formula).value_or(kFallbackIterations));
  const std::optional<View> wholeFigure = WholeFigureView(*formula, options.size);
  if (!wholeFigure && (!options.centre || !options.viewWidth)) {
    return Fail(kBadInput, "no whole-figure view is known for formula " + std::to_string(*formula) +
                               ": give --centre and --width");
  }
  View view = wholeFigure.value_or(View{});
  if (options.centre) {
    view.centreX = options.centre->x;
    view.centreY = options.centre->y;
  }
  if (options.viewWidth) view.width = *options.viewWidth;

  Counts result;
  {
    ParameterBlock block(*module, *formula);
    if (*formula == ApolloCircles && !block.Make(options.radii)) {
      return Fail(kFailed, "the module's Constructor made no parameter block");
    }
    ApolloParams* const paramBlock = block.Get();
    const int32_t chosen = *formula;
    const PluginModule& calls = *module;
    const PointCounter count = [&calls, chosen, maxIterations, paramBlock](double x, double y) {
      // The bytes of the record that the plug-in does not read are zero.
      PointRequest request{};
      request.maxIterations = maxIterations;
      request.pointX = x;
      request.pointY = y;
      request.paramBlock = paramBlock;
      return calls.CalcPointFloat(chosen, &request);
    };

    std::signal(SIGINT, OnInterrupt);
    ProgressBar bar(!options.quiet && StandardErrorIsTerminal());
    // The compute time ends when the last row is done, before the bar is
    // drawn for the last time.
    const auto started = std::chrono::steady_clock::now();
    auto finished = started;
    result = workers.Render(count, view, options.size,
                            [&bar, &finished](int32_t done, int32_t rows) {
                              if (done == rows) finished = std::chrono::steady_clock::now();
                              bar.Show(done, rows);
                            },
                            interrupted);
    bar.Finish();
    if (interrupted.load()) return Fail(kInterrupted, "interrupted; no file written");
    const double milliseconds = std::chrono::duration<double, std::milli>(finished - started).count();

    if (!options.quiet) {
      std::printf("%s (%s), %dx%d, centre %s,%s, width %s, limit %d, %d threads, %.1f ms\n",
                  catalogue[chosen].name.c_str(), catalogue[chosen].equationLabel.c_str(), options.size.width,
                  options.size.height, Shortest(view.centreX).c_str(), Shortest(view.centreY).c_str(),
                  Shortest(view.width).c_str(), maxIterations, options.threads, milliseconds);
    }
  }
  module.reset();

  // Both files are complete before either takes its final name.
  if (!options.pngPath.empty()) {
    const ColourMap colours(options.gradient, options.speed, options.limitColour);
    if (!WritePng(png.Stream(), result, options.size, colours, maxIterations)) {
      return Fail(kFailed, "writing '" + options.pngPath + "' failed");
    }
  }
  if (!options.countsPath.empty() && !WriteCounts(counts.Stream(), result, options.size)) {
    return Fail(kFailed, "writing '" + options.countsPath + "' failed");
  }
  if (!options.pngPath.empty() && !png.Commit(error)) return Fail(kFailed, error);
  if (!options.countsPath.empty() && !counts.Commit(error)) return Fail(kFailed, error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int32_t cores = static_cast<int32_t>(std::thread::hardware_concurrency());
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(arguments, cores > 0 ? cores : 1, options, error)) return Fail(kBadInput, error);
  if (options.help) {
    std::fputs(RenderUsage(tessellum::host::kModuleFileName).c_str(), stdout);
    return 0;
  }
  return Run(options);
}
