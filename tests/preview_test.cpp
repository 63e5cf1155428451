// The renderer's parts that do not need a module: the pixel-centre mapping,
// the colour mapping, the options, the formula names, the threaded rows and
// the files that appear only when complete.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <windows.h>

#include "windows_text.h"
#endif
#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include <zlib.h>

#include "colour_map.h"
#include "figures.h"
#include "image_files.h"
#include "output_file.h"
#include "progress_report.h"
#include "render_counts.h"
#include "render_options.h"
#include "view.h"

namespace tessellum::preview {
namespace {

TEST(PixelCentre, MapsPixelsToTheDocumentedCentres) {
  // Width 4 over 4 columns: h = 0.5, every value below is exact.
  struct Case {
    View view;
    ImageSize size;
    int32_t column, row;
    double x, y;
  } const cases[] = {
      {{0.0, 0.0, 4.0}, {4, 2}, 0, 0, -1.5, 0.5},
      {{0.0, 0.0, 4.0}, {4, 2}, 3, 1, 1.5, -0.5},
      {{10.0, -2.0, 4.0}, {4, 3}, 1, 0, 9.5, -1.0},
      {{10.0, -2.0, 4.0}, {4, 3}, 2, 2, 10.5, -3.0},
      // One pixel shows the centre itself.
      {{0.3, 0.7, 1e-9}, {1, 1}, 0, 0, 0.3, 0.7},
  };
  for (const Case& c : cases) {
    const PlanePoint point = PixelCentre(c.view, c.size, c.column, c.row);
    EXPECT_EQ(point.x, c.x) << c.column << "," << c.row;
    EXPECT_EQ(point.y, c.y) << c.column << "," << c.row;
  }
}

TEST(PixelCentre, MirroredPixelsAreMirroredPointsAndTheMiddlePixelIsTheCentre) {
  // A width whose half pixel is not a short binary fraction: any mapping
  // that went through the left edge (centre - width/2 + ...) would round
  // differently on the two sides.
  const View view{0.0, 0.0, 2.2};
  for (const ImageSize size : {ImageSize{801, 601}, ImageSize{800, 600}}) {
    for (int32_t column = 0; column < size.width; column += 7) {
      const int32_t row = column % size.height;
      const PlanePoint point = PixelCentre(view, size, column, row);
      const PlanePoint mirror = PixelCentre(view, size, size.width - 1 - column, size.height - 1 - row);
      EXPECT_EQ(point.x, -mirror.x) << column;
      EXPECT_EQ(point.y, -mirror.y) << column;
    }
  }
  const PlanePoint middle = PixelCentre(View{-0.34, -0.24, 3.3}, ImageSize{801, 601}, 400, 300);
  EXPECT_EQ(middle.x, -0.34);
  EXPECT_EQ(middle.y, -0.24);
}

TEST(ColourMap, WalksTheGradientAtItsSpeedAndWraps) {
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, limit{1, 2, 3};
  const std::vector<Rgb> stops = {red, green, blue};
  struct Case {
    double speed;
    int32_t count, maxIterations;
    Rgb expected;
  } const cases[] = {
      {1.0, 0, 25, red},
      {1.0, 1, 25, green},
      {1.0, 2, 25, blue},
      {1.0, 3, 25, red},            // after the last stop, the first again
      {1.0, 25, 25, limit},         // at the limit
      {0.5, 1, 25, {128, 128, 0}},  // halfway between red and green, rounded
      {0.5, 5, 25, {128, 0, 128}},  // halfway between blue and the first stop
      {0.25, 3, 25, {64, 191, 0}},
      {2.0, 2, 25, green},          // position 4 is the second stop
      {1.0, 0, 0, limit},           // a limit of 0: every count is the limit
  };
  for (const Case& c : cases) {
    const ColourMap colours(stops, c.speed, limit);
    const Rgb got = colours(c.count, c.maxIterations);
    EXPECT_EQ(got, c.expected) << "speed " << c.speed << " count " << c.count << ": got " << int(got.red) << ","
                               << int(got.green) << "," << int(got.blue);
  }
}

// However large the speed that is accepted, every colour lies between two
// adjacent stops: with the stops 112233 and 445566 each channel is its stop's
// plus one and the same amount.
TEST(ColourMap, PaintsOnlyTheGradientsColoursAtAnyAcceptedSpeed) {
  const Rgb limit{0xff, 0, 0};
  for (const double speed : {kMaxColourSpeed, 1e16, 9007199254740993.0, 0.1, 5e-324}) {
    const ColourMap colours({{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}}, speed, limit);
    for (const int32_t count : {0, 1, 2, 3, 179, 180, 65535, 2147483646}) {
      const Rgb colour = colours(count, INT32_MAX);
      EXPECT_TRUE(colour.red - 0x11 == colour.green - 0x22 && colour.green - 0x22 == colour.blue - 0x33 &&
                  colour.red >= 0x11 && colour.red <= 0x44)
          << "speed " << speed << ", count " << count << ": " << int(colour.red) << "," << int(colour.green) << ","
          << int(colour.blue);
    }
    EXPECT_EQ(colours(INT32_MAX, INT32_MAX), limit);
  }
}

TEST(ColourMap, ReadsColoursAndGradients) {
  EXPECT_EQ(ParseColour("0b1d51"), (Rgb{0x0b, 0x1d, 0x51}));
  EXPECT_EQ(ParseColour("#FFa000"), (Rgb{0xff, 0xa0, 0x00}));
  for (const char* bad : {"", "#", "12345", "1234567", "12345g", "+12345", " 12345"}) {
    EXPECT_FALSE(ParseColour(bad).has_value()) << bad;
  }
  EXPECT_EQ(ParseGradient("000000,ffffff")->size(), 2u);
  for (const char* bad : {"000000", "000000,", ",000000", "000000,,ffffff", "000000;ffffff"}) {
    EXPECT_FALSE(ParseGradient(bad).has_value()) << bad;
  }
}

TEST(RenderOptions, ReadsEachOptionInBothSpellings) {
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(ParseRenderOptions({"-f", "apollo", "--size=640x480", "-c", "-0.5,1e-3", "--width=0.25", "-i", "300",
                                  "--radii", "1,0.5,0.25", "--speed=0.5", "--limit-color", "ffffff", "-t", "3",
                                  "--counts", "a.counts", "-m", "x.dll", "-q"},
                                 8, options, error))
      << error;
  EXPECT_EQ(options.formula, "apollo");
  EXPECT_EQ(options.size.width, 640);
  EXPECT_EQ(options.size.height, 480);
  EXPECT_EQ(options.centre->x, -0.5);
  EXPECT_EQ(options.centre->y, 1e-3);
  EXPECT_EQ(*options.viewWidth, 0.25);
  EXPECT_EQ(*options.maxIterations, 300);
  EXPECT_EQ((*options.radii)[2], 0.25);
  EXPECT_EQ(options.speed, 0.5);
  EXPECT_EQ(options.limitColour, (Rgb{255, 255, 255}));
  EXPECT_EQ(options.threads, 3);
  EXPECT_EQ(options.countsPath, "a.counts");
  EXPECT_EQ(options.pngPath, "") << "only --counts given: no picture";
  EXPECT_EQ(options.modulePath, "x.dll");
  EXPECT_TRUE(options.quiet);

  ASSERT_TRUE(ParseRenderOptions({"--formula", "0"}, 8, options, error)) << error;
  EXPECT_EQ(options.threads, 8);
  EXPECT_EQ(options.pngPath, "tessellum.png");
  EXPECT_EQ(options.size.width, 800);
  EXPECT_EQ(options.size.height, 600);
  EXPECT_FALSE(options.maxIterations.has_value()) << "the module's preset decides";
  EXPECT_FALSE(options.speed.has_value()) << "the formula's own speed";
  EXPECT_EQ(options.limitColour, (Rgb{0, 0, 0}));
  EXPECT_EQ(options.gradient.size(), 6u);
}

// The conventions a user expects of options: '=' after either name, a value
// attached to a short name, short flags together, '--' ending the options, a
// sign on whole numbers as on decimal ones, counts written as any number may
// be (hexadecimal, an exponent), --version.
TEST(RenderOptions, FollowTheUsualConventions) {
  struct Case {
    std::vector<std::string> arguments;
    int32_t iterations;
    int32_t width;
    int32_t threads;
  } const cases[] = {
      {{"-f=2", "-s640x480", "-i=7"}, 7, 640, 1},
      {{"--formula=2", "-s", "640x480", "-i", "+7"}, 7, 640, 1},
      {{"-qf", "2", "--size=640x480", "--iterations", "7", "--"}, 7, 640, 1},
      {{"-f", "2", "-i7", "-s", "+640x+480"}, 7, 640, 1},
      {{"-f", "2", "-i", "0x10", "-s", "640x480", "-t", "0x4"}, 16, 640, 4},
      {{"-f", "2", "-i", "1.6e1", "-s", "640x480", "-t", "4.0"}, 16, 640, 4},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions(c.arguments, 1, options, error)) << error << " for " << c.arguments[0];
    EXPECT_EQ(options.formula, "2");
    EXPECT_EQ(options.maxIterations, c.iterations);
    EXPECT_EQ(options.size.width, c.width);
    EXPECT_EQ(options.threads, c.threads);
  }
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(ParseRenderOptions({"--version"}, 1, options, error)) << error;
  EXPECT_TRUE(options.version);
}

// The command a picture carries reads back as the options that made it.
TEST(RenderOptions, ReadTheCommandThatRenderCommandWrites) {
  RenderOptions given;
  std::string error;
  ASSERT_TRUE(ParseRenderOptions({"-f", "apollo", "--radii", "1,0.8,0.5", "--gradient", "000000,ffffff",
                                  "--limit-colour", "ff0000"},
                                 1, given, error))
      << error;
  const View view{-0.1, 1.0 / 3.0, 1e-300};
  const std::string command = RenderCommand(2, ImageSize{64, 48}, view, 40, given, 0.7);
  EXPECT_EQ(command.rfind("tessellum-render ", 0), 0u) << command;
  std::vector<std::string> words;
  for (size_t start = command.find(' ') + 1, end; start != 0; start = end + 1) {
    end = command.find(' ', start);
    words.push_back(command.substr(start, end - start));
    if (end == std::string::npos) break;
  }
  RenderOptions read;
  ASSERT_TRUE(ParseRenderOptions(words, 1, read, error)) << error << " in " << command;
  EXPECT_EQ(read.formula, "2");
  EXPECT_EQ(read.size.width, 64);
  EXPECT_EQ(read.size.height, 48);
  EXPECT_EQ(read.centre->x, view.centreX);
  EXPECT_EQ(read.centre->y, view.centreY);
  EXPECT_EQ(read.viewWidth, view.width);
  EXPECT_EQ(read.maxIterations, 40);
  EXPECT_EQ(read.radii, given.radii);
  EXPECT_EQ(read.gradient, given.gradient);
  EXPECT_EQ(read.speed, 0.7);
  EXPECT_EQ(read.limitColour, given.limitColour);
}

TEST(RenderOptions, RefusesEmptyFileNamesAndValuesOfFlags) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } const cases[] = {
      {{"-f", "0", "-o", ""}, "--output needs a file name"},
      {{"-f", "0", "--output="}, "--output needs a value"},
      {{"-f", "0", "--counts", ""}, "--counts needs a file name"},
      {{"-f", "0", "-m", ""}, "--module needs a file name"},
      {{"-f", "0", "--quiet=yes"}, "--quiet takes no value"},
      {{"-f", "0", "-s"}, "--size needs a value"},
      {{"-f", "0", "-x"}, "unknown option '-x'"},
      {{"-f", "0", "-q=1"}, "--quiet takes no value"},
      {{"-f", "0", "stray"}, "unexpected argument 'stray'"},
      {{"-f", "0", "--", "-q"}, "unexpected argument '-q'"},
      {{"-f", "0", "--speed", "1.7976931348623157e308"}, "--speed '1.7976931348623157e308' is not a number"},
      {{"-f", "0", "--threads", "257"}, "--threads '257' is not a whole number from 1 to 256"},
      {{"-f", "0", "--threads", "0x101"}, "--threads '0x101' is not a whole number from 1 to 256"},
      {{"-f", "0", "-i", "7.5"}, "--iterations '7.5' is not a whole number"},
      {{"-f", "0", "-i", "0x"}, "--iterations '0x' is not a whole number"},
      {{"-f", "0", "-i", "inf"}, "--iterations 'inf' is not a whole number"},
      // The "x" of WxH: no hexadecimal sides.
      {{"-f", "0", "-s", "0x10x0x10"}, "--size '0x10x0x10' is not WIDTHxHEIGHT"},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    std::string error;
    EXPECT_FALSE(ParseRenderOptions(c.arguments, 1, options, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// --help is written from the same rows that parse: every spelling it shows is
// accepted, and each default it shows is the value parsed when it is absent.
TEST(RenderOptions, HelpShowsEveryOptionAndTheDefaultsThatApply) {
  const std::string help = RenderUsage("Module.dll");
  for (const char* shown : {"-f, --formula F", "-s, --size WxH", "-c, --centre, --center X,Y", "--radii R1,R2,R3",
                            "--limit-colour, --limit-color RRGGBB", "-q, --quiet", "(default 800x600)",
                            "(default 000000)", "(default: Module.dll"}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown << " in:\n" << help;
  }
  for (const size_t columns : {80u, 132u}) {
    const std::string wrapped = RenderUsage("Module.dll", columns);
    for (size_t start = 0, end; (end = wrapped.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, columns) << wrapped.substr(start, end - start);
    }
  }
  EXPECT_NE(help.find("--version"), std::string::npos);
  RenderOptions options;
  std::string error;
  ASSERT_TRUE(ParseRenderOptions({"-f", "0", "--center", "1,2", "--limit-color", "ffffff"}, 1, options, error))
      << error;
  EXPECT_EQ(options.centre->y, 2.0);
  EXPECT_EQ(options.limitColour, (Rgb{255, 255, 255}));
}

TEST(RenderOptions, AcceptsTheBoundsOfTheImageSizeAndNoMore) {
  struct Case {
    const char* size;
    bool accepted;
  } const cases[] = {
      {"1x1", true},         {"16384x4096", true}, {"8192x8192", true},  {"16384x4097", false},
      {"16385x1", false},    {"0x600", false},     {"800x0", false},     {"-800x600", false},
      {"800x", false},       {"800", false},       {"800x600x2", false}, {"99999999999x1", false},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    std::string error;
    EXPECT_EQ(ParseRenderOptions({"-f", "0", "--size", c.size}, 1, options, error), c.accepted) << c.size;
    if (!c.accepted) {
      EXPECT_NE(error.find("--size"), std::string::npos) << error;
    }
  }
}

TEST(ResolveFormula, FindsFormulasByNumberNameLabelOrTheStartOfOneName) {
  const std::vector<CatalogueName> catalogue = {
      {0, "Four Circles", "ORB-FourCircle"},
      {1, "Sierpinski's Triangle", "ORB-Sierpinski"},
      {2, "Apollo Circles", "ORB-ApolloCircle"},
  };
  struct Case {
    const char* selector;
    std::optional<int32_t> formula;
  } const cases[] = {
      {"0", 0},
      {"2", 2},
      {"3", std::nullopt},
      {"-1", std::nullopt},
      {"Four Circles", 0},
      {"sierpinskis-triangle", 1},
      {"SIERPINSKI'S TRIANGLE", 1},
      {"ORB-ApolloCircle", 2},
      {"orb-sierpinski", 1},
      {"apollo", 2},
      {"sierp", 1},
      {"circles", std::nullopt},  // the start of no name
      {"", std::nullopt},
      {"--", std::nullopt},
      {"mandelbrot", std::nullopt},
      {"orb-apo", 2},  // the start of one label
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveFormula(c.selector, catalogue).formula, c.formula) << c.selector;
  // A start shared by several names or labels names none of them, and says
  // which they are.
  const FormulaMatch orb = ResolveFormula("orb", catalogue);
  EXPECT_EQ(orb.formula, std::nullopt);
  EXPECT_EQ(orb.candidates, (std::vector<int32_t>{0, 1, 2}));
  const FormulaMatch a = ResolveFormula("a", {{0, "Alpha", ""}, {1, "Apex", ""}, {2, "Beta", ""}});
  EXPECT_EQ(a.formula, std::nullopt);
  EXPECT_EQ(a.candidates, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(ResolveFormula("mandelbrot", catalogue).candidates.empty());
}

TEST(RenderCounts, EveryPixelGetsTheCountOfItsOwnCentreOnAnyNumberOfThreads) {
  // A count that tells points apart by their bits, with a cost that varies a
  // lot between rows, so that threads finish rows out of order.
  const PointCounter count = [](double x, double y) {
    const uint64_t bits = std::bit_cast<uint64_t>(x) * 31 + std::bit_cast<uint64_t>(y);
    volatile uint64_t spin = 0;
    for (uint64_t i = 0; i < (bits % 7) * 200; ++i) spin = spin + i;
    return static_cast<int32_t>(bits ^ (bits >> 32));
  };
  const View view{0.1, -0.2, 3.0};
  const ImageSize size{37, 23};
  Counts expected;
  for (int32_t row = 0; row < size.height; ++row) {
    for (int32_t column = 0; column < size.width; ++column) {
      const PlanePoint point = PixelCentre(view, size, column, row);
      expected.push_back(count(point.x, point.y));
    }
  }
  const std::atomic<bool> notCancelled{false};
  for (int32_t threads : {1, 2, 7, 64}) {
    int32_t lastReported = -1, lastTotal = 0;
    const Counts counts = RenderCounts(
        count, view, size, threads,
        [&](const Progress& progress) {
          lastReported = progress.done;
          lastTotal = progress.total;
        },
        notCancelled);
    EXPECT_EQ(counts, expected) << threads << " threads";
    EXPECT_EQ(lastReported, lastTotal) << "the last report is the whole picture";
  }
}

// A picture of one row and of a few rows: the points are shared among all
// the workers, and each gets its own centre's count.
TEST(RenderCounts, ShareTheRowsOfAPictureOfFewRowsAmongAllWorkers) {
  const std::atomic<bool> notCancelled{false};
  for (const ImageSize size : {ImageSize{8, 1}, ImageSize{5, 2}}) {
    std::mutex lock;
    std::set<std::thread::id> workers;
    const PointCounter count = [&](double x, double y) {
      {
        const std::lock_guard<std::mutex> locked(lock);
        workers.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return static_cast<int32_t>(x * 100.0) * 1000 + static_cast<int32_t>(y * 100.0);
    };
    const View view{0.0, 0.0, 1.0};
    const Counts counts = RenderCounts(count, view, size, 4, [](const Progress&) {}, notCancelled);
    ASSERT_EQ(counts.size(), static_cast<size_t>(size.width * size.height));
    for (int32_t i = 0; i < size.width * size.height; ++i) {
      const PlanePoint centre = PixelCentre(view, size, i % size.width, i / size.width);
      EXPECT_EQ(counts[static_cast<size_t>(i)], count(centre.x, centre.y)) << i;
    }
    EXPECT_GE(workers.size(), 3u) << size.width << "x" << size.height << " on 4 workers";
  }
}

// The parts of a picture are computed in an order spread over all of it: the
// first tenth of the rows computed leaves no stretch of the picture longer
// than twice its share untouched, so that the work done so far samples the
// whole.  The listener hears of the time the rows took.
TEST(RenderCounts, ComputeThePartsOfAPictureInAnOrderSpreadOverIt) {
  for (const int32_t rows : {1000, 997, 64}) {
    std::vector<int32_t> order;
    const PointCounter count = [&order, rows](double, double y) {
      // One column: the row is y's rank, from the top.
      order.push_back(static_cast<int32_t>(std::lround((static_cast<double>(rows) - 1.0 - y) / 2.0)));
      volatile int spin = 0;
      for (int i = 0; i < 2000; ++i) spin = spin + i;
      return 0;
    };
    Progress last;
    const std::atomic<bool> notCancelled{false};
    RenderCounts(count, View{0.0, 0.0, 2.0}, ImageSize{1, rows}, 1, [&last](const Progress& progress) { last = progress; },
                 notCancelled);
    ASSERT_EQ(order.size(), static_cast<size_t>(rows));
    EXPECT_EQ(std::set<int32_t>(order.begin(), order.end()).size(), static_cast<size_t>(rows)) << "each row once";
    std::vector<int32_t> first(order.begin(), order.begin() + rows / 10);
    first.push_back(-1);
    first.push_back(rows);
    std::sort(first.begin(), first.end());
    int32_t widest = 0;
    for (size_t i = 1; i < first.size(); ++i) widest = std::max(widest, first[i] - first[i - 1]);
    EXPECT_LE(widest, 2 * rows / (rows / 10)) << rows << " rows: a stretch of " << widest << " rows untouched by the first tenth";
    EXPECT_EQ(last.done, last.total);
    EXPECT_GT(last.doneSeconds, 0.0);
    EXPECT_EQ(last.workers, 1);
  }
}

TEST(RenderCounts, StopsWhenCancelled) {
  std::atomic<bool> cancelled{false};
  std::atomic<int> calls{0};
  const PointCounter count = [&](double, double) {
    ++calls;
    cancelled.store(true);
    return 0;
  };
  const Counts counts =
      RenderCounts(count, View{0, 0, 1}, ImageSize{10, 1000}, 4, [](const Progress&) {}, cancelled);
  EXPECT_TRUE(counts.empty());
  EXPECT_LE(calls.load(), 4) << "each thread finishes at most its current point";
}

TEST(RenderWorkers, RenderOnePictureAfterAnotherAlsoAfterACancelledOne) {
  const PointCounter count = [](double x, double y) { return static_cast<int32_t>(x * 1000.0 + y * 7.0); };
  const std::atomic<bool> notCancelled{false};
  const auto nothing = [](const Progress&) {};
  struct Picture {
    View view;
    ImageSize size;
  };
  const Picture pictures[] = {{{0, 0, 2}, {40, 30}}, {{1, -1, 0.5}, {3, 200}}, {{-2, 5, 9}, {200, 1}}};
  for (int32_t threads : {1, 5}) {
    RenderWorkers workers(threads);
    for (int pass = 0; pass < 2; ++pass) {
      for (const Picture& picture : pictures) {
        EXPECT_EQ(workers.Render(count, picture.view, picture.size, nothing, notCancelled),
                  RenderCounts(count, picture.view, picture.size, 1, nothing, notCancelled))
            << threads << " threads, pass " << pass;
      }
      std::atomic<bool> cancelled{false};
      const PointCounter cancelling = [&](double, double) {
        cancelled.store(true);
        return 0;
      };
      EXPECT_TRUE(workers.Render(cancelling, View{0, 0, 1}, ImageSize{10, 1000}, nothing, cancelled).empty());
    }
  }
}

// A 32-bit process has no room for the stacks of thousands of threads: the
// workers that did start are stopped again, the error says how many there
// were, and workers can be started afterwards as before.
TEST(RenderWorkers, SayHowManyStartedWhenTheSystemRefusesAThread) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process starts them all";
  constexpr int32_t kMany = 5000;
  try {
    RenderWorkers workers(kMany);
    ADD_FAILURE() << "all " << kMany << " threads started";
  } catch (const std::system_error& refused) {
    const std::string what = refused.what();
    EXPECT_EQ(what.rfind("the system started ", 0), 0u) << what;
    EXPECT_NE(what.find(" of 5000 threads: "), std::string::npos) << what;
  }
  RenderWorkers afterwards(3);
  EXPECT_EQ(afterwards.Threads(), 3);
}

#if defined(__linux__)
// The processors the calling thread may run on.
std::set<int> ThreadProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof set, &set), 0);
  std::set<int> processors;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) processors.insert(i);
  }
  return processors;
}

// As many workers as the process may use processors keep to one each; a
// single worker, and any other number, are left to the scheduler.
TEST(RenderWorkers, KeepToAProcessorEachWhenTheyAreAsManyAsTheProcessors) {
  const std::set<int> allowed = ThreadProcessors();
  const std::atomic<bool> notCancelled{false};
  const auto nothing = [](const Progress&) {};
  const int32_t processorCount = static_cast<int32_t>(allowed.size());
  for (const int32_t threads : {1, 2, processorCount, processorCount + 1}) {
    const bool pinned = threads > 1 && threads == processorCount;
    std::mutex mutex;
    std::map<std::thread::id, std::set<int>> processorsOfWorker;
    const PointCounter count = [&](double, double) {
      const std::set<int> mine = ThreadProcessors();
      const std::lock_guard<std::mutex> locked(mutex);
      processorsOfWorker[std::this_thread::get_id()] = mine;
      return 0;
    };
    RenderWorkers workers(threads);
    workers.Render(count, View{0, 0, 1}, ImageSize{1, 3000}, nothing, notCancelled);
    ASSERT_FALSE(processorsOfWorker.empty());
    std::set<int> taken;
    for (const auto& [worker, processors] : processorsOfWorker) {
      if (!pinned) {
        EXPECT_EQ(processors, allowed) << threads << " threads";
        continue;
      }
      ASSERT_EQ(processors.size(), 1u) << threads << " threads";
      EXPECT_TRUE(allowed.count(*processors.begin())) << threads << " threads";
      EXPECT_TRUE(taken.insert(*processors.begin()).second) << "two workers share processor " << *processors.begin();
    }
  }
}
#endif

// A UTF-8 name as a path, which reaches any name under Windows too.
std::filesystem::path PathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }

std::string Contents(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return std::filesystem::exists(PathOf(path)); }

// The names in a folder, sorted.
std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::u8string name = entry.path().filename().u8string();
    names.insert(std::string(name.begin(), name.end()));
  }
  return names;
}

// A folder of its own, emptied, in the current folder: under Wine, relative
// names are the ones that both sides understand.
std::string EmptyFolder(const std::string& name) {
  std::filesystem::remove_all(name);
  std::filesystem::create_directory(name);
  return name + "/";
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// A new file has no name until Commit gives it one; an existing file keeps
// what it had until Commit overwrites it.  An output given up leaves nothing,
// and the old file as it was.
TEST(OutputFile, ANewFileAppearsAndAnExistingOneChangesOnlyAtCommit) {
  const std::string folder = EmptyFolder("output_file_commit");
  std::string error;
  {
    OutputFile abandoned;
    ASSERT_TRUE(abandoned.Open(folder + "new.png", error)) << error;
    std::fputs("partial", abandoned.Stream());
  }
  EXPECT_TRUE(FolderNames(folder).empty()) << "an output given up leaves nothing";

  OutputFile created;
  ASSERT_TRUE(created.Open(folder + "new.png", error)) << error;
  std::fputs("new", created.Stream());
  ASSERT_TRUE(created.Finish(error)) << error;
  EXPECT_FALSE(Exists(folder + "new.png")) << "not before the commit";
  ASSERT_TRUE(created.Commit(error)) << error;
  EXPECT_EQ(Contents(folder + "new.png"), "new");

  WriteFile(folder + "old.png", "old");
  {
    OutputFile abandoned;
    ASSERT_TRUE(abandoned.Open(folder + "old.png", error)) << error;
    std::fputs("partial", abandoned.Stream());
  }
  EXPECT_EQ(Contents(folder + "old.png"), "old") << "an output given up leaves the old file alone";
  OutputFile overwritten;
  ASSERT_TRUE(overwritten.Open(folder + "old.png", error)) << error;
  std::fputs("newer and longer", overwritten.Stream());
  ASSERT_TRUE(overwritten.Finish(error)) << error;
  EXPECT_EQ(Contents(folder + "old.png"), "old") << "not before the commit";
  ASSERT_TRUE(overwritten.Commit(error)) << error;
  EXPECT_EQ(Contents(folder + "old.png"), "newer and longer");
  EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"new.png", "old.png"}));
  std::filesystem::remove_all(folder);
}

TEST(OutputFile, RefusesFoldersAndMissingFolders) {
  std::string error;
  OutputFile intoFolder;
  EXPECT_FALSE(intoFolder.Open(".", error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  OutputFile intoNowhere;
  EXPECT_FALSE(intoNowhere.Open("no-such-folder/picture.png", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(Exists("no-such-folder"));
}

// Names of 250 bytes and names outside any ANSI code page, two outputs whose
// names begin alike among them: each takes its own name, and a withdrawn one
// is gone.
TEST(OutputFile, TakesLongNamesAndNamesOfAnyScript) {
  const std::string folder = EmptyFolder("output_file_names");
  const std::string stem(246, 'l');
  for (const std::string& name : {stem + ".png", std::string("\xe6\x97\xa5\xe6\x9c\xac-\xc3\xbc.png")}) {
    std::string error;
    OutputFile picture, counts;
    ASSERT_TRUE(picture.Open(folder + name, error)) << error;
    ASSERT_TRUE(counts.Open(folder + name + "x", error)) << error;
    EXPECT_FALSE(picture.SameAs(counts));
    std::fputs("picture", picture.Stream());
    std::fputs("counts", counts.Stream());
    ASSERT_TRUE(picture.Commit(error)) << error;
    ASSERT_TRUE(counts.Commit(error)) << error;
    EXPECT_EQ(Contents(folder + name), "picture");
    EXPECT_EQ(Contents(folder + name + "x"), "counts");
    picture.Withdraw();
    EXPECT_FALSE(Exists(folder + name)) << "withdrawn";
    EXPECT_EQ(FolderNames(folder).size(), 1u);
    std::filesystem::remove(PathOf(folder + name + "x"));
  }
  std::string error;
  OutputFile tooLong;
  EXPECT_FALSE(tooLong.Open(folder + std::string(256, 'n'), error));
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  std::filesystem::remove_all(folder);
}

// A final name that cannot be taken when the file is complete: a folder made
// there meanwhile, and under Windows a file another holder keeps open.  The
// reason is the system's words, and nothing of the output is left.
TEST(OutputFile, SaysWhyTheFinalNameCouldNotBeTaken) {
  const std::string folder = EmptyFolder("output_file_taken");
  const std::string path = folder + "taken";
  std::string error;
  {
    OutputFile pending;
    ASSERT_TRUE(pending.Open(path, error)) << error;
    std::filesystem::create_directories(path + "/inside");
    EXPECT_FALSE(pending.Commit(error));
    EXPECT_NE(error.find("'" + path + "': "), std::string::npos) << error;
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"taken"});
    std::filesystem::remove_all(path);
  }
#if defined(_WIN32)
  OutputFile pending;
  ASSERT_TRUE(pending.Open(path, error)) << error;
  const HANDLE held = CreateFileW(host::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(pending.Commit(error));
  CloseHandle(held);
  EXPECT_EQ(FolderNames(folder), std::set<std::string>{"taken"});
  // The system's words and then the number ("... being used by another
  // process. (error 32)"), not the number alone.
  EXPECT_NE(error.find("': "), std::string::npos) << error;
  EXPECT_NE(error.find(". (error "), std::string::npos) << error;
  EXPECT_EQ(error.find("Windows error"), std::string::npos) << error;
#endif
  std::filesystem::remove_all(folder);
}

TEST(OutputFile, FindsOneFileUnderTwoNames) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  } const cases[] = {
      {"a.png", "a.png", true},          {"a.png", "./a.png", true},
      {"a.png", "../tests/a.png", true}, {"a.png", "b.png", false},
      {"../tests/a.png", "./../tests/./a.png", true}, {"x/a.png", "y/a.png", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NameTheSameFile(c.first, c.second), c.same) << c.first << " " << c.second;
}

// A PNG as a reader sees it: the chunks in order, each CRC checked, the IDAT
// data joined and inflated as one zlib stream (whose Adler-32 zlib checks),
// the rows unfiltered.  Empty pixels when anything is wrong.
struct DecodedPng {
  std::vector<std::string> chunkTypes;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

uint32_t BigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

DecodedPng DecodePng(const std::string& file) {
  DecodedPng png;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return png;
  std::vector<uint8_t> idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian(bytes + at);
    if (at + 12 + length > file.size()) return png;
    const uLong crc = crc32(0L, bytes + at + 4, length + 4);
    if (crc != BigEndian(bytes + at + 8 + length)) return png;
    const std::string type = file.substr(at + 4, 4);
    png.chunkTypes.push_back(type);
    if (type == "IHDR") {
      png.width = BigEndian(bytes + at + 8);
      png.height = BigEndian(bytes + at + 12);
    }
    if (type == "IDAT") idat.insert(idat.end(), bytes + at + 8, bytes + at + 8 + length);
    at += 12 + length;
  }
  const size_t rowBytes = size_t{png.width} * 3;
  std::vector<uint8_t> filtered((rowBytes + 1) * png.height);
  uLongf inflated = filtered.size();
  if (uncompress(filtered.data(), &inflated, idat.data(), idat.size()) != Z_OK || inflated != filtered.size()) {
    return png;
  }
  std::vector<uint8_t> pixels(rowBytes * png.height), zeros(rowBytes, 0);
  for (size_t row = 0; row < png.height; ++row) {
    const uint8_t filter = filtered[row * (rowBytes + 1)];
    const uint8_t* in = &filtered[row * (rowBytes + 1) + 1];
    uint8_t* out = &pixels[row * rowBytes];
    const uint8_t* up = row > 0 ? &pixels[(row - 1) * rowBytes] : zeros.data();
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= 3 ? out[i - 3] : 0, b = up[i], c = i >= 3 ? up[i - 3] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : (pb <= pc ? b : c)};
      if (filter > 4) return png;
      out[i] = static_cast<uint8_t>(in[i] + predicted[filter]);
    }
  }
  png.pixels = std::move(pixels);
  return png;
}

// Pictures of several bands, a band's worth of rows and a single pixel's
// column: every pixel reads back as the colour of its count, whatever filter
// each row took and however many workers compressed the bands.
TEST(WritePng, EveryPixelReadsBackAsTheColourOfItsCount) {
  const ColourMap colours({{0x0b, 0x1d, 0x51}, {0xf4, 0xe2, 0x85}, {0x8c, 0x2f, 0x39}}, 0.37, {1, 2, 3});
  const int32_t limit = 40;
  const std::atomic<bool> notCancelled{false};
  for (const ImageSize size : {ImageSize{97, 75}, ImageSize{1, 32}, ImageSize{300, 1}}) {
    Counts counts(static_cast<size_t>(size.width) * size.height);
    for (size_t i = 0; i < counts.size(); ++i) {
      // Flat runs, gradients and noise, so that each filter wins somewhere.
      const size_t row = i / size.width;
      counts[i] = row % 3 == 0 ? int32_t(row % 7) : row % 3 == 1 ? int32_t(i % 41) : int32_t((i * 2654435761u) % 45);
    }
    for (const int32_t threads : {1, 4}) {
      RenderWorkers workers(threads);
      const std::string path = "write_png_test.png";
      {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::string error;
        EXPECT_TRUE(WritePng(file, counts, size, colours, limit, {}, workers, [](const Progress&) {}, notCancelled,
                             error))
            << error;
        std::fclose(file);
      }
      const DecodedPng png = DecodePng(Contents(path));
      std::remove(path.c_str());
      EXPECT_EQ(png.width, uint32_t(size.width));
      EXPECT_EQ(png.height, uint32_t(size.height));
      ASSERT_EQ(png.pixels.size(), counts.size() * 3) << size.width << "x" << size.height << ", " << threads;
      EXPECT_EQ(png.chunkTypes.front(), "IHDR");
      EXPECT_EQ(png.chunkTypes.back(), "IEND");
      for (size_t i = 0; i < counts.size(); ++i) {
        const Rgb expected = colours(counts[i], limit);
        ASSERT_EQ((Rgb{png.pixels[3 * i], png.pixels[3 * i + 1], png.pixels[3 * i + 2]}), expected)
            << "pixel " << i << " of " << size.width << "x" << size.height << ", count " << counts[i];
      }
    }
  }
}

// The texts go ahead of the image data, each a tEXt chunk with a valid CRC,
// and read back as written; a file that is no PNG has none to read.
TEST(WritePng, CarriesTextsThatReadBack) {
  const ImageSize size{5, 4};
  const Counts counts(20, 3);
  const std::vector<PngText> texts = {{"Title", "Apollo Circles"},
                                      {"Tessellum command", "tessellum-render --formula 2 --size 5x4"}};
  RenderWorkers workers(2);
  const std::atomic<bool> notCancelled{false};
  const std::string path = "texts_test.png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::string error;
  EXPECT_TRUE(WritePng(file, counts, size, ColourMap({{0, 0, 0}, {9, 9, 9}}, 1.0, {}), 25, texts, workers,
                       [](const Progress&) {}, notCancelled, error))
      << error;
  std::fclose(file);
  const DecodedPng png = DecodePng(Contents(path));
  ASSERT_EQ(png.pixels.size(), 60u) << "every chunk's CRC holds";
  EXPECT_EQ(std::vector<std::string>(png.chunkTypes.begin(), png.chunkTypes.begin() + 4),
            (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "IDAT"}));
  std::vector<PngText> read;
  ASSERT_TRUE(ReadPngTexts(path, read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].keyword, "Title");
  EXPECT_EQ(read[1].text, texts[1].text);
  WriteFile(path, "not a picture");
  EXPECT_FALSE(ReadPngTexts(path, read, error));
  EXPECT_NE(error.find("no PNG"), std::string::npos) << error;
  std::remove(path.c_str());
}

// Ctrl-C while the picture is written: the bands stop and nothing is said.
TEST(WritePng, StopsWhenCancelledAndSaysNoError) {
  RenderWorkers workers(3);
  const ImageSize size{64, 2000};
  const Counts counts(static_cast<size_t>(size.width) * size.height, 3);
  const std::atomic<bool> cancelled{true};
  std::FILE* file = std::fopen("cancelled_png_test.png", "wb");
  ASSERT_NE(file, nullptr);
  std::string error = "before";
  EXPECT_FALSE(WritePng(file, counts, size, ColourMap({{0, 0, 0}, {9, 9, 9}}, 1.0, {}), 25, {}, workers,
                        [](const Progress&) {}, cancelled, error));
  EXPECT_EQ(error, "");
  std::fclose(file);
  std::remove("cancelled_png_test.png");
}

// The counts' writing stops at a request and says no error; otherwise it
// tells its progress up to the whole picture.
TEST(WriteCounts, StopsWhenCancelledAndTellsItsProgress) {
  const ImageSize size{16, 300};
  const Counts counts(static_cast<size_t>(size.width) * size.height, 7);
  for (const bool cancel : {true, false}) {
    const std::atomic<bool> cancelled{cancel};
    std::FILE* file = std::fopen("counts_test.counts", "wb");
    ASSERT_NE(file, nullptr);
    std::string error = "before";
    int32_t lastDone = -1, lastTotal = 0;
    const bool written = WriteCounts(
        file, counts, size,
        [&](const Progress& progress) {
          lastDone = progress.done;
          lastTotal = progress.total;
        },
        cancelled, error);
    std::fclose(file);
    EXPECT_EQ(written, !cancel);
    EXPECT_EQ(error, "");
    if (!cancel) {
      EXPECT_EQ(lastDone, size.height);
      EXPECT_EQ(lastTotal, size.height);
      EXPECT_EQ(Contents("counts_test.counts").size(), 12 + 4 * counts.size());
    }
  }
  std::remove("counts_test.counts");
}

// The time left: the tasks not begun at the mean time of those done, and
// what the tasks in progress still need of that mean, shared by the workers;
// once all are begun, the longest rest; nothing before a fiftieth is done.
TEST(ProgressReport, EstimatesTheTimeLeftFromTheWorkDone) {
  struct Case {
    Progress progress;
    const char* left;
  } const cases[] = {
      {{0, 100, 0.0, {3.0, 3.0}, 2}, "estimating"},
      {{1, 100, 2.0, {1.0}, 2}, "estimating"},              // less than a fiftieth
      {{10, 100, 20.0, {1.0, 1.0, 1.0, 1.0}, 4}, "0:44 left"},  // (86 * 2 + 4 * 1) / 4
      {{10, 100, 20.0, {5.0, 5.0, 5.0, 5.0}, 4}, "0:43 left"},  // tasks past the mean count as ending
      {{8, 10, 8.0, {0.25, 1.5}, 2}, "0:01 left"},           // all begun: the longest rest, 0.75 s
      {{4, 200, 400.0, {}, 1}, "5:26:40 left"},              // 196 * 100 s
      {{100, 100, 80.0, {}, 4}, "0:00 left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeLeft(c.progress), c.left) << c.progress.done << " of " << c.progress.total;
  }
}

// In a log, a line every ten seconds of a stage and one as it ends; nothing
// for a stage that did not end; on a terminal, a bar redrawn in place and
// cleared at the end.
TEST(ProgressReport, WritesLinesForALogAndABarForATerminal) {
  using std::chrono::seconds;
  const ProgressReport::Clock::time_point start{};
  std::string log;
  ProgressReport lines(ProgressReport::Style::kLines, [&log](const std::string& text) { log += text; });
  lines.Begin("computing", start);
  for (int second = 1; second <= 25; ++second) {
    lines.Show(Progress{4 * second, 100, 1.0 * second, {}, 1}, start + seconds(second));
  }
  lines.Finish(true, start + seconds(25));
  EXPECT_EQ(log,
            "tessellum-render: computing 40%, 0:10 so far, 0:15 left\n"
            "tessellum-render: computing 80%, 0:20 so far, 0:05 left\n"
            "tessellum-render: computing done in 0:25\n");
  log.clear();
  lines.Begin("writing", start);
  lines.Show(Progress{1, 2, 11.0, {}, 1}, start + seconds(11));
  lines.Finish(false, start + seconds(12));
  EXPECT_EQ(log, "tessellum-render: writing 50%, 0:11 so far, 0:11 left\n") << "no end for a stage left undone";

  std::string screen;
  ProgressReport bar(ProgressReport::Style::kBar, [&screen](const std::string& text) { screen += text; });
  bar.Begin("computing", start);
  bar.Show(Progress{50, 100, 50.0, {}, 1}, start + seconds(1));
  EXPECT_EQ(screen.substr(0, 60), "\rcomputing  [###############...............]  50%  0:50 left") << screen;
  bar.Finish(true, start + seconds(2));
  EXPECT_EQ(screen.substr(screen.size() - 2), " \r") << "the line is cleared";
  EXPECT_EQ(screen.find('\n'), std::string::npos);

  std::string nothing;
  ProgressReport silent(ProgressReport::Style::kSilent, [&nothing](const std::string& text) { nothing += text; });
  silent.Begin("computing", start);
  silent.Show(Progress{1, 2, 20.0, {}, 1}, start + seconds(20));
  silent.Finish(true, start + seconds(30));
  EXPECT_EQ(nothing, "");
}

// Neighbouring pixels that show one point: a view finer than doubles resolve.
TEST(PixelCentre, CountsTheDifferentPointsAViewShows) {
  struct Case {
    View view;
    ImageSize size;
    int32_t columns, rows;
  } const cases[] = {
      {{0.5, 0.5, 1.0}, {400, 300}, 400, 300},
      {{0.5, 0.5, 1e-15}, {400, 300}, 14, 11},  // about 0.9 units in the last place a pixel... fewer
      {{0.0, 0.0, 5e-324}, {400, 300}, 1, 1},   // a half pixel of 0
      {{1e300, 0.0, 1.0}, {40, 30}, 1, 30},     // a unit is nothing beside 1e300
  };
  for (const Case& c : cases) {
    const DistinctCentres distinct = DistinctPixelCentres(c.view, c.size);
    EXPECT_EQ(distinct.columns, c.columns) << c.view.width;
    EXPECT_EQ(distinct.rows, c.rows) << c.view.width;
  }
}

// The whole figure of Apollo Circles is its three starting circles, placed as
// the formula places them: the circle that touches all three inside their gap
// is centred at the origin.  With three equal radii 1 the centres are the
// corners of a triangle of side 2 about the origin, one above it at twice the
// inradius 1/sqrt(3), two below at the inradius, 1 to either side: the
// circles span 4 across and 2 + sqrt(3) from bottom to top, centred at
// sqrt(3)/6.
TEST(WholeFigureView, ApolloCirclesFollowTheRadii) {
  const ImageSize square{100, 100};
  const std::optional<View> equal = WholeFigureView(2, square, {1.0, 1.0, 1.0});
  ASSERT_TRUE(equal.has_value());
  EXPECT_NEAR(equal->centreX, 0.0, 1e-12);
  EXPECT_NEAR(equal->centreY, std::sqrt(3.0) / 6, 1e-12);
  EXPECT_NEAR(equal->width, 4 * 1.05, 1e-12);

  // Twice the radii, twice the frame; other radii, another frame.
  const std::optional<View> doubled = WholeFigureView(2, square, {2.0, 2.0, 2.0});
  ASSERT_TRUE(doubled.has_value());
  EXPECT_NEAR(doubled->width, 2 * equal->width, 1e-12);
  const std::optional<View> byDefault = WholeFigureView(2, square, {0.945, 0.625, 0.375});
  ASSERT_TRUE(byDefault.has_value());
  EXPECT_GT(std::abs(byDefault->width - equal->width), 0.1);

  // A wide image takes the height, with the margin.
  const std::optional<View> wide = WholeFigureView(2, ImageSize{400, 100}, {1.0, 1.0, 1.0});
  ASSERT_TRUE(wide.has_value());
  EXPECT_NEAR(wide->width, (2 + std::sqrt(3.0)) * 4 * 1.05, 1e-12);

  EXPECT_FALSE(WholeFigureView(3, square, {1.0, 1.0, 1.0}).has_value());
  EXPECT_EQ(WholeFigureView(0, square, {})->width, 2.1);
}

}  // namespace
}  // namespace tessellum::preview
