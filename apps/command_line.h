// The command lines of the tools, each read from one table: a row per option
// gives its names, the name of its value, its help text, its default and the
// function that reads it.  The same rows parse the arguments (through CLI11),
// apply the defaults and write --help, so that none of these can fall out of
// step with the others.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tessellum::preview {

template <typename Options>
struct Option {
  const char* longName;   // "--size"
  const char* shortName;  // "-s", or "" for none
  const char* alias;      // another long spelling ("--center"), or ""
  const char* valueName;  // "WxH"; null for a flag, which takes no value
  std::string help;       // wrapped by Help; may hold line breaks of its own
  // The value read before the arguments, shown in --help as the default; null
  // when the default is not a value of the option (then the help says what).
  const char* defaultValue;
  // Reads the value (empty for a flag) into the options; false with one line
  // in `error` that names the option and the problem.
  bool (*read)(const std::string& value, Options& options, std::string& error);
};

// An option's spellings, as the parser needs them.
struct OptionNames {
  const char* longName;
  const char* shortName;
  const char* alias;
  bool takesValue;
};

// What the arguments give: each option's values in the order given (one
// empty value for each time a flag is given), and the other arguments.
struct GivenArguments {
  std::vector<std::vector<std::string>> values;  // one list per option
  std::vector<std::string> positionals;
};

// Splits the arguments after the program name by the options' names, with
// the usual conventions: a value as the next argument, after '='
// ("--size=800x600", "-s=800x600") or attached to a short name ("-s800x600");
// short flags together ("-qh"); "--" ending the options.  False with one line
// in `error` for an unknown option, a missing value, a flag given a value, or
// an argument that is not an option where `positionalName` is null.
bool SplitArguments(std::span<const OptionNames> names, const std::vector<std::string>& arguments,
                    const char* positionalName, GivenArguments& given, std::string& error);

// Reads the arguments into `options`: the defaults first, then every value
// given, each option in table order (a later value of one option wins), then
// the positional arguments through `positional`, which may be null when the
// program takes none.
template <typename Options>
bool ParseCommandLine(std::span<const Option<Options>> table, const std::vector<std::string>& arguments,
                      Options& options, std::string& error,
                      bool (*positional)(const std::string& value, Options& options, std::string& error) = nullptr,
                      const char* positionalName = nullptr) {
  std::vector<OptionNames> names;
  for (const Option<Options>& option : table) {
    names.push_back({option.longName, option.shortName, option.alias, option.valueName != nullptr});
  }
  GivenArguments given;
  if (!SplitArguments(names, arguments, positional != nullptr ? positionalName : nullptr, given, error)) {
    return false;
  }
  for (const Option<Options>& option : table) {
    if (option.defaultValue != nullptr && !option.read(option.defaultValue, options, error)) return false;
  }
  for (size_t row = 0; row < table.size(); ++row) {
    for (const std::string& value : given.values[row]) {
      if (!table[row].read(value, options, error)) return false;
    }
  }
  for (const std::string& value : given.positionals) {
    if (!positional(value, options, error)) return false;
  }
  return true;
}

// One option's lines of --help: its names and value in a column of their own,
// the help text wrapped beside them to `columns`, then "(default ...)" when it
// has one.
std::string HelpOfOption(const char* longName, const char* shortName, const char* alias, const char* valueName,
                         const std::string& help, const char* defaultValue, size_t columns);

template <typename Options>
std::string Help(std::span<const Option<Options>> table, size_t columns) {
  std::string text;
  for (const Option<Options>& option : table) {
    text += HelpOfOption(option.longName, option.shortName, option.alias, option.valueName, option.help,
                         option.defaultValue, columns);
  }
  return text;
}

// Text broken at spaces into lines of at most `columns`; a line break in the
// text starts a new line.
std::string WrappedText(const std::string& text, size_t columns);

}  // namespace tessellum::preview
