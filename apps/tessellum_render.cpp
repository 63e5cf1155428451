// tessellum-render: a preview of what a formula module draws, rendered the way
// the host renders it.  It loads the module by path, reads the catalogue and
// the preset settings, has a parameter block made for Apollo Circles, asks
// CalcPointFloat for the count of every pixel centre, gives the block back,
// unloads the module, and maps the counts to colours.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "console.h"
#include "figures.h"
#include "image_files.h"
#include "interruption.h"
#include "module_catalogue.h"
#include "output_file.h"
#include "plugin_module.h"
#include "processors.h"
#include "progress_report.h"
#include "render_counts.h"
#include "render_options.h"

namespace {

using tessellum::ApolloCircles;
using tessellum::ApolloParams;
using tessellum::HostSettings;
using tessellum::PointRequest;
using tessellum::host::PluginModule;
using namespace tessellum::preview;

constexpr int kBadInput = 2;
constexpr int kFailed = 1;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "tessellum-render: %s\n", message.c_str());
  return status;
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

std::string Plural(int32_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

double MillisecondsSince(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

int Interrupted() {
  return Fail(Interruption::ExitStatus(), Interruption::Description() + "; no file written");
}

int Run(const RenderOptions& options) {
  std::string error;
  // From before the first file exists: a request to stop ends the program
  // through the paths that remove it, the wait for a FIFO's reader too.
  Interruption::Listen();
  const std::atomic<bool>& interrupted = Interruption::Requested();
  OutputFile png, counts;
  for (auto [output, path] : {std::pair{&png, &options.pngPath}, std::pair{&counts, &options.countsPath}}) {
    if (path->empty() || output->Open(*path, error)) continue;
    return interrupted.load() ? Interrupted() : Fail(kBadInput, error);
  }
  if (!options.pngPath.empty() && !options.countsPath.empty() && png.SameAs(counts)) {
    return Fail(kBadInput, "--output '" + options.pngPath + "' and --counts '" + options.countsPath +
                               "' name the same file");
  }

  // Started first, so that the system makes the threads before the render
  // instead of during it.  No more than the pixels: a worker computes a point
  // at a time.
  std::optional<RenderWorkers> workers;
  try {
    workers.emplace(std::min(options.threads, options.size.width * options.size.height));
  } catch (const std::system_error& refused) {
    return Fail(kFailed, std::string(refused.what()) + "; ask for fewer with --threads");
  }

  const std::string modulePath = options.modulePath.empty() ? tessellum::host::ModuleBesideProgram() : options.modulePath;
  std::unique_ptr<PluginModule> module = PluginModule::Load(modulePath, error);
  if (!module) return Fail(kBadInput, error);

  const std::vector<CatalogueName> catalogue = ReadCatalogue(*module);
  const FormulaMatch match = ResolveFormula(options.formula, catalogue);
  if (!match.formula && !match.candidates.empty()) {
    return Fail(kBadInput, "formula '" + options.formula + "' could be any of " +
                               CatalogueChoices(catalogue, match.candidates) + ": give more of the name");
  }
  if (!match.formula) {
    std::vector<int32_t> all;
    for (const CatalogueName& entry : catalogue) all.push_back(entry.formula);
    return Fail(kBadInput, "unknown formula '" + options.formula + "' (this module offers " +
                               CatalogueChoices(catalogue, all) + ")");
  }
  const int32_t chosen = *match.formula;
  if (options.radii && chosen != ApolloCircles) {
    return Fail(kBadInput, "--radii applies to Apollo Circles only, not to " + catalogue[chosen].name);
  }
  const int32_t maxIterations =
      options.maxIterations.value_or(PresetIterations(*module, chosen).value_or(kFallbackIterations));

  Counts result;
  View view{};
  double computeMilliseconds = 0.0;
  ProgressReport report(StandardErrorIsTerminal() && (options.progress || !options.quiet) ? ProgressReport::Style::kBar
                        : options.progress                                           ? ProgressReport::Style::kLines
                                                                                     : ProgressReport::Style::kSilent);
  {
    ParameterBlock block(*module, chosen);
    if (chosen == ApolloCircles && !block.Make(options.radii)) {
      return Fail(kFailed, "the module's Constructor made no parameter block");
    }
    ApolloParams* const paramBlock = block.Get();
    // The whole figure of Apollo Circles follows from the radii the module
    // will compute with, its own or those it adopted.
    const std::array<double, 3> radii =
        paramBlock != nullptr ? std::array<double, 3>{paramBlock->radius1, paramBlock->radius2, paramBlock->radius3}
                              : std::array<double, 3>{};
    const std::optional<View> wholeFigure = WholeFigureView(chosen, options.size, radii);
    if (!wholeFigure && (!options.centre || !options.viewWidth)) {
      return Fail(kBadInput, "no whole-figure view is known for formula " + std::to_string(chosen) +
                                 ": give --centre and --width");
    }
    view = wholeFigure.value_or(View{});
    if (options.centre) {
      view.centreX = options.centre->x;
      view.centreY = options.centre->y;
    }
    if (options.viewWidth) view.width = *options.viewWidth;
    const DistinctCentres distinct = DistinctPixelCentres(view, options.size);
    if (distinct.columns < options.size.width || distinct.rows < options.size.height) {
      std::fprintf(stderr,
                   "tessellum-render: warning: the view is finer than doubles resolve there: its %d columns show %d "
                   "different x and its %d rows %d different y, so neighbouring pixels show the same points\n",
                   options.size.width, distinct.columns, options.size.height, distinct.rows);
    }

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

    // The compute time ends when the last row is done, before the progress
    // is told for the last time.
    report.Begin("computing");
    const auto started = std::chrono::steady_clock::now();
    auto finished = started;
    result = workers->Render(count, view, options.size,
                             [&report, &finished](const Progress& progress) {
                               if (progress.done == progress.total) finished = std::chrono::steady_clock::now();
                               report.Show(progress);
                             },
                             interrupted);
    report.Finish(!interrupted.load());
    if (interrupted.load()) return Interrupted();
    computeMilliseconds = MillisecondsSince(started, finished);
  }
  module.reset();

  // Both files are complete before either takes its final name, and when the
  // second cannot take its name the first gives its name up again.
  std::optional<double> writeMilliseconds;
  const auto showWriting = [&report](const Progress& progress) { report.Show(progress); };
  if (!options.pngPath.empty()) {
    const double speed = options.speed.value_or(DefaultColourSpeed(chosen));
    const ColourMap colours(options.gradient, speed, options.limitColour);
    // What the picture shows and the command that renders it again.
    const std::vector<PngText> texts = {
        {"Title", catalogue[chosen].name},
        {"Software", VersionLine("tessellum-render")},
        {kCommandKeyword, RenderCommand(chosen, options.size, view, maxIterations, options, speed)},
    };
    report.Begin("writing");
    const auto started = std::chrono::steady_clock::now();
    const bool written = WritePng(png.Stream(), result, options.size, colours, maxIterations, texts, *workers,
                                  showWriting, interrupted, error);
    report.Finish(written);
    if (interrupted.load()) return Interrupted();
    if (!written) return Fail(kFailed, "writing " + png.Description() + " failed: " + error);
    if (!png.Finish(error)) return Fail(kFailed, error);
    writeMilliseconds = MillisecondsSince(started, std::chrono::steady_clock::now());
  }
  if (!options.countsPath.empty()) {
    report.Begin("counts");
    const bool written = WriteCounts(counts.Stream(), result, options.size, showWriting, interrupted, error);
    report.Finish(written);
    if (interrupted.load()) return Interrupted();
    if (!written) return Fail(kFailed, "writing " + counts.Description() + " failed: " + error);
    if (!counts.Finish(error)) return Fail(kFailed, error);
  }
  if (interrupted.load()) return Interrupted();
  if (!options.pngPath.empty() && !png.Commit(error)) return Fail(kFailed, error);
  if (!options.countsPath.empty() && !counts.Commit(error)) {
    png.Withdraw();
    return Fail(kFailed, error);
  }

  if (!options.quiet) {
    // Beside the picture or the counts on standard output, the summary goes
    // with the other messages.
    FILE* summary = png.IsStandardOutput() || counts.IsStandardOutput() ? stderr : stdout;
    std::fprintf(summary, "%s (%s), %dx%d, centre %s,%s, width %s, limit %d, %s, %.1f ms",
                 catalogue[chosen].name.c_str(), catalogue[chosen].equationLabel.c_str(), options.size.width,
                 options.size.height, ShortestText(view.centreX).c_str(), ShortestText(view.centreY).c_str(),
                 ShortestText(view.width).c_str(), maxIterations, Plural(workers->Threads(), "thread").c_str(),
                 computeMilliseconds);
    if (writeMilliseconds) std::fprintf(summary, ", PNG in %.1f ms", *writeMilliseconds);
    std::fprintf(summary, "\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ShowUtf8OnConsole();
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  // The processors this process may run on, as the CPU affinity mask
  // (taskset, a container's share) allows.
  const size_t allowed = AllowedProcessors().size();
  const int32_t cores = allowed > 0 ? static_cast<int32_t>(allowed)
                                    : static_cast<int32_t>(std::thread::hardware_concurrency());
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(arguments, std::clamp(cores, 1, kMaxThreads), options, error)) return Fail(kBadInput, error);
  if (options.help) {
    std::fputs(RenderUsage(tessellum::host::kModuleFileName, OutputColumns()).c_str(), stdout);
    return StatusAfterStandardOutput("tessellum-render", 0);
  }
  if (options.version) {
    std::puts(VersionLine("tessellum-render").c_str());
    return StatusAfterStandardOutput("tessellum-render", 0);
  }
  // What the system refuses on the way (memory for the counts or the
  // picture, a thread) ends the run here, after every pending file is gone.
  try {
    return StatusAfterStandardOutput("tessellum-render", Run(options));
  } catch (const std::bad_alloc&) {
    return Fail(kFailed, "not enough memory for a " + std::to_string(options.size.width) + "x" +
                             std::to_string(options.size.height) + " picture");
  } catch (const std::system_error& refused) {
    return Fail(kFailed, refused.what());
  }
}
