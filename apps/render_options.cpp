/*
 * Turns command-line words into a checked RenderOptions, and the settings of a render back into
 * such a command. One table ties the options to small readers with a common contract: store the
 * parsed value and return true, or fill `error`, leave the field alone and return false. Parsing
 * runs once over the caller's words and, when these name a picture with --from, a second time over
 * the picture's own words followed by the caller's. Since a reader overwrites its field, the word
 * read last wins. Choosing the formula is a later step, because it needs the catalogue of the
 * module, and the command written by RenderCommand has the form that the --from path splits up
 * again.
 */
#include "render_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "command_line.h"
#include "image_files.h"
#include "module_catalogue.h"
#include "progress_report.h"

namespace tessellum::preview {

namespace {

// A cyclic walk from deep blue through teal and sand to rust, and back.
constexpr const char* kDefaultGradient = "0b1d51,2a6f97,61c0bf,f4e285,f08a4b,8c2f39";

// Accepts a text only when strtod consumes all of it: "1.5x" stops at the x and is refused. What
// strtod reads as infinity or NaN still passes, so callers that need a finite value go through
// ParseFinite.
std::optional<double> ParseNumber(const std::string& text) {
  // strtod skips leading white space by itself, so " 5" has to be refused here. An empty text
  // would leave `end` on the terminator and pass for 0.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return value;
}

// Refuses the "inf" and "nan" that strtod understands, and also a number too large for a double,
// such as "1e999", which it turns into infinity.
std::optional<double> ParseFinite(const std::string& text) {
  const std::optional<double> value = ParseNumber(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A count, written as any number of the options is ("16", "+16", "1.6e1",
// "0x10"), so that --iterations and --threads read what --width reads, and
// whole.
std::optional<int64_t> ParseWholeNumber(const std::string& text) {
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53: every whole double below is exact
  const std::optional<double> value = ParseNumber(text);
  // The bound is written as a negated <= so that NaN, for which every such comparison is false, is
  // refused along with infinity. It also keeps the cast below within int64_t. "1.6e1" gives 16 and
  // passes; "1.5" differs from its truncation 1 and does not.
  if (!value || !(std::fabs(*value) <= kExactIntegers) || *value != std::trunc(*value)) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// A side of --size: decimal digits, with a sign as strtod reads numbers.  Not
// hexadecimal, whose "x" WxH would read as the separator: "0x600" is a width
// of 0.
std::optional<int64_t> ParseDecimal(const std::string& text) {
  // The first character is tested because strtoll would skip leading white space. A lone "-" gets
  // past this test, but strtoll then converts nothing and leaves `end` on the sign, which the
  // check after the call refuses.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+')) {
    return std::nullopt;
  }
  char* end = nullptr;
  // strtoll sets errno when a value is out of range but does not clear it on success, so an ERANGE
  // left by an earlier call would make a good number look too large.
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
    // At the last piece `comma` is npos, and npos - start is still more than what remains, so
    // substr takes the rest of the text. "1,,2" and "1,2," each yield an empty piece, which
    // ParseFinite refuses.
    const std::optional<double> value = ParseFinite(text.substr(start, comma - start));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The number of values is compared after the whole text is read, so too many are refused just as
  // too few are.
  if (values.size() != count) return std::nullopt;
  return values;
}

// Splits at the first 'x': "800x600" is cut at index 3 into 800 and 600. Without an 'x' the height
// stays empty and the text is refused as malformed. `size` is written only after every check has
// passed.
bool ParseSize(const std::string& text, ImageSize& size, std::string& error) {
  const size_t cross = text.find('x');
  const std::optional<int64_t> width = ParseDecimal(text.substr(0, cross));
  const std::optional<int64_t> height =
      cross == std::string::npos ? std::nullopt : ParseDecimal(text.substr(cross + 1));
  if (!width || !height) {
    error = "--size '" + text + "' is not WIDTHxHEIGHT in pixels, e.g. 800x600";
    return false;
  }
  // The order matters: the sides are bounded before they are multiplied, and || stops at the first
  // failure. Multiplying two unbounded 64-bit values could overflow, which is undefined for signed
  // integers. The same bounds come before the narrowing to 32 bits below.
  if (*width < 1 || *height < 1 || *width > kMaxImageSide || *height > kMaxImageSide ||
      *width * *height > kMaxImagePixels) {
    error = "--size " + text + " is out of bounds: each side 1 to " + std::to_string(kMaxImageSide) +
            " pixels, at most " + std::to_string(kMaxImagePixels) + " pixels in all";
    return false;
  }
  size = ImageSize{static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
  return true;
}

// Reduces a name to its lower-case letters and digits, so that "Apollo Circles" and
// "apollo-circles" both become "apollocircles". A text of punctuation alone becomes empty, which
// callers must handle. The loop variable is unsigned because isalnum and tolower are undefined for
// negative values other than EOF.
std::string Normalised(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// Keeps the selector as written, since whether it names a formula depends on the catalogue given
// to ResolveFormula. An empty one is refused at the end of ParseRenderOptions.
bool ReadFormula(const std::string& value, RenderOptions& options, std::string&) {
  options.formula = value;
  return true;
}

bool ReadSize(const std::string& value, RenderOptions& options, std::string& error) {
  return ParseSize(value, options.size, error);
}

bool ReadCentre(const std::string& value, RenderOptions& options, std::string& error) {
  const auto xy = ParseFiniteList(value, 2);
  if (!xy) {
    error = "--centre '" + value + "' is not two finite numbers X,Y";
    return false;
  }
  options.centre = PlanePoint{(*xy)[0], (*xy)[1]};
  return true;
}

bool ReadWidth(const std::string& value, RenderOptions& options, std::string& error) {
  const auto width = ParseFinite(value);
  if (!width || !(*width > 0.0)) {
    error = "--width '" + value + "' is not a finite number above 0";
    return false;
  }
  options.viewWidth = *width;
  return true;
}

// The range is tested on the 64-bit value, before it is narrowed: 2147483648 is reported as an
// error instead of wrapping to a negative limit.
bool ReadIterations(const std::string& value, RenderOptions& options, std::string& error) {
  const auto limit = ParseWholeNumber(value);
  if (!limit || *limit < 1 || *limit > INT32_MAX) {
    error = "--iterations '" + value + "' is not a whole number from 1 to " + std::to_string(INT32_MAX);
    return false;
  }
  options.maxIterations = static_cast<int32_t>(*limit);
  return true;
}

// Checks all three radii before storing any. The field stays empty unless the option is given, and
// RenderCommand relies on that to decide whether to write --radii.
bool ReadRadii(const std::string& value, RenderOptions& options, std::string& error) {
  const auto radii = ParseFiniteList(value, 3);
  if (!radii || !std::all_of(radii->begin(), radii->end(), [](double r) { return r > 0.0; })) {
    error = "--radii '" + value + "' is not three finite numbers above 0, R1,R2,R3";
    return false;
  }
  options.radii = std::array<double, 3>{(*radii)[0], (*radii)[1], (*radii)[2]};
  return true;
}

bool ReadGradient(const std::string& value, RenderOptions& options, std::string& error) {
  const auto stops = ParseGradient(value);
  if (!stops) {
    error = "--gradient '" + value + "' is not two or more colours RRGGBB separated by commas";
    return false;
  }
  options.gradient = *stops;
  return true;
}

bool ReadSpeed(const std::string& value, RenderOptions& options, std::string& error) {
  const auto speed = ParseFinite(value);
  if (!speed || !(*speed > 0.0) || *speed > kMaxColourSpeed) {
    error = "--speed '" + value + "' is not a number above 0 and at most " + ShortestText(kMaxColourSpeed);
    return false;
  }
  options.speed = *speed;
  return true;
}

bool ReadLimitColour(const std::string& value, RenderOptions& options, std::string& error) {
  const auto colour = ParseColour(value);
  if (!colour) {
    error = "--limit-colour '" + value + "' is not a colour RRGGBB";
    return false;
  }
  options.limitColour = *colour;
  return true;
}

bool ReadThreads(const std::string& value, RenderOptions& options, std::string& error) {
  const auto threads = ParseWholeNumber(value);
  if (!threads || *threads < 1 || *threads > kMaxThreads) {
    error = "--threads '" + value + "' is not a whole number from 1 to " + std::to_string(kMaxThreads);
    return false;
  }
  options.threads = static_cast<int32_t>(*threads);
  return true;
}

// A file name may not be empty: "" would otherwise stand for no file.
bool ReadFileName(const char* option, const std::string& value, std::string& path, std::string& error) {
  if (value.empty()) {
    error = std::string(option) + " needs a file name, not ''";
    return false;
  }
  path = value;
  return true;
}

// The "-" that the usage text gives for standard output passes through here as an ordinary name;
// no special case is made at this stage.
bool ReadOutput(const std::string& value, RenderOptions& options, std::string& error) {
  return ReadFileName("--output", value, options.pngPath, error);
}

bool ReadCounts(const std::string& value, RenderOptions& options, std::string& error) {
  return ReadFileName("--counts", value, options.countsPath, error);
}

bool ReadModule(const std::string& value, RenderOptions& options, std::string& error) {
  return ReadFileName("--module", value, options.modulePath, error);
}

// Stores the path without opening the picture. ParseRenderOptions reads it once the caller's words
// have all been parsed.
bool ReadFrom(const std::string& value, RenderOptions& options, std::string& error) {
  return ReadFileName("--from", value, options.fromPath, error);
}

// The readers of options without a value ignore their first argument and cannot fail. Nothing here
// sets such a flag back to false; that happens when ParseOptionsOnce starts from fresh options.
bool ReadQuiet(const std::string&, RenderOptions& options, std::string&) {
  options.quiet = true;
  return true;
}

bool ReadProgress(const std::string&, RenderOptions& options, std::string&) {
  options.progress = true;
  return true;
}

bool ReadHelp(const std::string&, RenderOptions& options, std::string&) {
  options.help = true;
  return true;
}

bool ReadVersion(const std::string&, RenderOptions& options, std::string&) {
  options.version = true;
  return true;
}

// The table is built on the first call, because several descriptions are put together from
// constants at run time, and the same object is returned afterwards. Parsing and the help text
// both use it, so an option added here reaches both. The fields go by position: long name, short
// name, other spelling, placeholder of the value (null for a flag), description, default as text,
// reader.
const std::vector<Option<RenderOptions>>& RenderOptionTable() {
  static const std::vector<Option<RenderOptions>> table = {
      {"--formula", "-f", "", "F",
       "the formula: its number or its name or label, letters and digits compared without case "
       "(\"apollo-circles\", \"ORB-Sierpinski\"), or the start of one name or label (\"four\")",
       nullptr, ReadFormula},
      {"--size", "-s", "", "WxH",
       "image size in pixels; each side 1 to " + std::to_string(kMaxImageSide) + ", at most " +
           std::to_string(kMaxImagePixels) + " pixels (e.g. 8192x8192)",
       "800x600", ReadSize},
      {"--centre", "-c", "--center", "X,Y",
       "centre of the view in the plane (default: the middle of the formula's whole figure)", nullptr, ReadCentre},
      {"--width", "-w", "", "W",
       "width of the plane shown, finite and above 0 (default: the whole figure with a 5% margin, for Apollo "
       "Circles its three starting circles and the packing between them); pixels are square",
       nullptr, ReadWidth},
      {"--iterations", "-i", "", "N",
       "iteration limit, 1 to 2147483647 (default: settingA as the module's GetSettings presets it, or " +
           std::to_string(kFallbackIterations) + " for a formula it presets nothing for)",
       nullptr, ReadIterations},
      {"--radii", "", "", "R1,R2,R3",
       "Apollo Circles only: the three starting radii, finite and above 0, handed to Constructor in a version 1 "
       "block (default: the module's own block)",
       nullptr, ReadRadii},
      {"--gradient", "", "", "C,C,...",
       "the colour gradient, two or more RRGGBB stops; it repeats after its last stop", kDefaultGradient,
       ReadGradient},
      {"--speed", "", "", "S",
       "gradient stops per count, above 0 and at most " + ShortestText(kMaxColourSpeed) +
           ": count c is shown at position c * S along the gradient, so "
       "a speed below 1 spreads the counts over fewer colours (default: the formula's own, as in the gallery)",
       nullptr, ReadSpeed},
      {"--limit-colour", "", "--limit-color", "RRGGBB", "the colour of points whose count reaches the limit",
       "000000", ReadLimitColour},
      {"--threads", "-t", "", "N",
       "threads that compute the points and compress the picture, 1 to " + std::to_string(kMaxThreads) +
           " (default: all cores); never more than the image has pixels",
       nullptr, ReadThreads},
      {"--output", "-o", "", "FILE", "the PNG picture (default tessellum.png, unless only --counts is given)",
       nullptr, ReadOutput},
      {"--counts", "", "", "FILE",
       "also (or only) the raw counts: the bytes \"TCNT\", the width and the height as 32-bit little-endian "
       "integers, then one 32-bit little-endian signed count per pixel, row by row from the top, each row from "
       "the left",
       nullptr, ReadCounts},
      {"--module", "-m", "", "PATH", "the module to load (default: MODULE beside this program)", nullptr,
       ReadModule},
      {"--from", "", "", "PICTURE",
       "take the view and colours from a picture this program made, which carries the command that renders it "
       "again (its \"" + std::string(kCommandKeyword) + "\" text); the options given beside it change them",
       nullptr, ReadFrom},
      {"--quiet", "-q", "", nullptr, "no progress bar and no summary line", nullptr, ReadQuiet},
      {"--progress", "", "", nullptr,
       "progress on standard error whatever it is, --quiet or not: the bar on a terminal, elsewhere (a log) a "
       "line every " + std::to_string(ProgressReport::kLineInterval.count()) +
           " seconds and one as each stage ends",
       nullptr, ReadProgress},
      {"--help", "-h", "", nullptr, "this text", nullptr, ReadHelp},
      {"--version", "", "", nullptr, "the program's version", nullptr, ReadVersion},
  };
  return table;
}

// The words of the command that the picture at `path` carries, after the
// program's name.
bool ReadPictureCommand(const std::string& path, std::vector<std::string>& words, std::string& error) {
  std::vector<PngText> texts;
  if (!ReadPngTexts(path, texts, error)) {
    error = "--from '" + path + "': " + error;
    return false;
  }
  // The first text with the keyword is taken; later ones are not looked at.
  const auto command = std::find_if(texts.begin(), texts.end(),
                                    [](const PngText& text) { return text.keyword == kCommandKeyword; });
  const std::string program = "tessellum-render ";
  // rfind with position 0 can match only at the start, which makes it a prefix test. The space
  // that ends `program` is part of it, so a longer program name that begins alike does not match.
  // The test for end() comes first because `command` may not be dereferenced then.
  if (command == texts.end() || command->text.rfind(program, 0) != 0) {
    error = "--from '" + path + "' carries no tessellum-render command";
    return false;
  }
  words.clear();
  std::string word;
  // The space added at the end flushes the last word, and runs of spaces yield no empty words.
  // "tessellum-render --formula 3 --size 8x8" gives four words. Quotes have no meaning here, so a
  // value containing a space would be split; RenderCommand writes the formula as its number, not
  // as a name that may contain spaces.
  for (const char c : command->text.substr(program.size()) + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return true;
}

bool ParseOptionsOnce(const std::vector<std::string>& arguments, int32_t defaultThreads, RenderOptions& options,
                      std::string& error) {
  // Starting afresh keeps the second pass from inheriting anything from the first. The thread
  // count is set before parsing so that --threads can replace it.
  options = RenderOptions{};
  options.threads = defaultThreads;
  return ParseCommandLine<RenderOptions>(RenderOptionTable(), arguments, options, error);
}

}  // namespace

// The caller's words are parsed alone first, to find --from and to report their own mistakes as
// such. `options` may be partly filled when this returns false, so it is to be used only after
// true.
bool ParseRenderOptions(const std::vector<std::string>& arguments, int32_t defaultThreads, RenderOptions& options,
                        std::string& error) {
  if (!ParseOptionsOnce(arguments, defaultThreads, options, error)) return false;
  // Returning here lets --help and --version work without a formula, and without opening a picture
  // named beside them.
  if (options.help || options.version) return true;
  if (!options.fromPath.empty()) {
    std::vector<std::string> words;
    if (!ReadPictureCommand(options.fromPath, words, error)) return false;
    // The picture's words go first, so the caller's readers run after them and replace their
    // values: a picture made with --width 4 and a caller's --width 2 gives 2. The joined list is
    // parsed once and no further picture is opened, even if the picture's own words contain a
    // --from.
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (!ParseOptionsOnce(words, defaultThreads, options, error)) {
      error = "in the command of --from '" + options.fromPath + "': " + error;
      return false;
    }
  }

  // Tested after the second pass, because the formula may come from the picture's command.
  if (options.formula.empty()) {
    error = "no formula chosen: give --formula with a number or a name (see --help)";
    return false;
  }
  // The default name is filled in only when neither file was asked for, so --counts alone writes
  // no picture.
  if (options.pngPath.empty() && options.countsPath.empty()) options.pngPath = "tessellum.png";
  return true;
}

// Tries a number, then an exact name or label, then the start of one. A result without formula has
// no candidates when nothing fits, or two or more when the start is ambiguous, so the caller can
// tell the cases apart.
FormulaMatch ResolveFormula(const std::string& selector, const std::vector<CatalogueName>& catalogue) {
  // A selector that reads as a whole number is settled here: if no entry has it, the names are not
  // tried. "4 circles" is no number as a whole and goes on to the names.
  if (const std::optional<int64_t> number = ParseWholeNumber(selector)) {
    for (const CatalogueName& entry : catalogue) {
      if (entry.formula == *number) return {entry.formula, {}};
    }
    return {};
  }
  const std::string wanted = Normalised(selector);
  // An empty text is the start of every name, so without this a selector such as "--" would make
  // the whole catalogue candidates.
  if (wanted.empty()) return {};
  // Exact matches come in a pass of their own, so that a name which also begins a longer one can
  // still be chosen: with "Four" and "Four Rings" in the catalogue, "four" gives the first instead
  // of an ambiguity. If two entries match exactly, the earlier one wins.
  for (const CatalogueName& entry : catalogue) {
    if (Normalised(entry.name) == wanted || Normalised(entry.equationLabel) == wanted) return {entry.formula, {}};
  }
  FormulaMatch match;
  for (const CatalogueName& entry : catalogue) {
    // Name and label are joined in one condition, so an entry whose name and label both fit is
    // added once and does not look ambiguous with itself.
    if (Normalised(entry.name).rfind(wanted, 0) == 0 || Normalised(entry.equationLabel).rfind(wanted, 0) == 0) {
      match.candidates.push_back(entry.formula);
    }
  }
  if (match.candidates.size() == 1) match.formula = match.candidates[0];
  return match;
}

// Writes the values the render used, with formula, view, limit and speed passed in resolved,
// because `options` may hold no choice for them. Files and threads are left out. The opening
// "tessellum-render " must stay equal to the prefix that ReadPictureCommand looks for, and words
// must be separated by spaces, or --from can no longer read the result.
std::string RenderCommand(int32_t formula, ImageSize size, const View& view, int32_t maxIterations,
                          const RenderOptions& options, double speed) {
  std::string command = "tessellum-render --formula " + std::to_string(formula) + " --size " +
                        std::to_string(size.width) + "x" + std::to_string(size.height) + " --centre " +
                        ShortestText(view.centreX) + "," + ShortestText(view.centreY) + " --width " +
                        ShortestText(view.width) + " --iterations " + std::to_string(maxIterations);
  // Left out when none were chosen, so that a repeated render again uses the module's own block.
  if (options.radii) {
    command += " --radii " + ShortestText((*options.radii)[0]) + "," + ShortestText((*options.radii)[1]) + "," +
               ShortestText((*options.radii)[2]);
  }
  command += " --gradient ";
  for (size_t stop = 0; stop < options.gradient.size(); ++stop) {
    if (stop > 0) command += ',';
    command += ColourText(options.gradient[stop]);
  }
  return command + " --speed " + ShortestText(speed) + " --limit-colour " + ColourText(options.limitColour);
}

std::string RenderUsage(const char* moduleFileName, size_t columns) {
  // The two formula lines stay outside WrappedText to keep their layout. For W = 4 and a width of
  // 8, h is 1 and columns 0 to 3 lie at X - 3, X - 1, X + 1 and X + 3, symmetric about the centre.
  std::string text =
      "usage: tessellum-render --formula F [options]\n" +
      WrappedText("Loads a Tessellum formula module as the host does and renders one picture: the count of every "
                  "pixel centre through CalcPointFloat, mapped to colours.",
                  columns) +
      "\n" + Help<RenderOptions>(RenderOptionTable(), columns) +
      "\n"
      "Pixel (column c, row r) of a W x H image shows the point\n"
      "  x = X + (2c + 1 - W) * h,  y = Y + (H - 1 - 2r) * h,  with h = width / (2W),\n" +
      WrappedText("each operation rounded to double in this order; row 0 is the top row.\n"
                  "'-' for --output or --counts is standard output (then the summary line goes to standard error); "
                  "a device, FIFO or pipe is written straight through; an existing file is overwritten in place "
                  "once its bytes are complete, through its links, keeping its permissions, owner and links; a new "
                  "file takes its name only when complete, and both files appear together. The progress bar "
                  "appears only when standard error is a terminal, unless --progress asks for it. Bad options end "
                  "the program with status 2 before any work; a failure while writing, or a thread or memory that "
                  "the system refuses, ends it with status 1 and no new file; Ctrl-C with status 130 and no new "
                  "file, and a request to end it (SIGTERM, SIGHUP, the console's closing) with 128 plus the "
                  "signal's number and no new file.",
                  columns);
  const std::string placeholder = "MODULE";
  // Replaces the first "MODULE", the one in the description of --module. That word must stay in
  // the text: if find returned npos, replace would throw std::out_of_range. The name goes in after
  // wrapping, so a long one can push its line past `columns`.
  text.replace(text.find(placeholder), placeholder.size(), moduleFileName);
  return text;
}

}  // namespace tessellum::preview
