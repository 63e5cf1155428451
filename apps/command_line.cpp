#include "command_line.h"

#include <algorithm>

// Debian's libcli11-dev, header only.  Included from its own folder, which
// holds only its headers: the cross build may not search all of /usr/include.
#include <CLI.hpp>

namespace tessellum::preview {

namespace {

constexpr size_t kNamesColumn = 25;  // where the help text starts

// `text` broken at spaces into lines of at most `width`; a line break in the
// text starts a new line.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines(1);
  std::string word;
  const auto place = [&lines, &word, width] {
    if (word.empty()) return;
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    word.clear();
  };
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      place();
      if (c == '\n') lines.emplace_back();
    } else {
      word += c;
    }
  }
  place();
  return lines;
}

// CLI11's spelling of an option's names: "-s,--size,--centre".
std::string Spelling(const OptionNames& option) {
  std::string names = option.longName;
  if (*option.shortName != '\0') names = std::string(option.shortName) + "," + names;
  if (*option.alias != '\0') names += std::string(",") + option.alias;
  return names;
}

const OptionNames* Named(std::span<const OptionNames> names, const std::string& name) {
  for (const OptionNames& option : names) {
    if (name == option.longName || name == option.shortName || name == option.alias) return &option;
  }
  return nullptr;
}

}  // namespace

bool SplitArguments(std::span<const OptionNames> names, const std::vector<std::string>& arguments,
                    const char* positionalName, GivenArguments& given, std::string& error) {
  // CLI11 reads "-s=800x600" as the value "=800x600": a short name's value
  // after '=' is made the next argument, as a long name's is.
  std::vector<std::string> split;
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (*argument == "--") {
      split.insert(split.end(), argument, arguments.end());
      break;
    }
    const OptionNames* option = argument->size() > 2 && (*argument)[0] == '-' && (*argument)[2] == '='
                                    ? Named(names, argument->substr(0, 2))
                                    : nullptr;
    if (option == nullptr) {
      split.push_back(*argument);
    } else if (!option->takesValue) {
      error = std::string(option->longName) + " takes no value";
      return false;
    } else {
      split.push_back(argument->substr(0, 2));
      split.push_back(argument->substr(3));
    }
  }

  CLI::App app;
  app.set_help_flag();  // --help is a row of the table like any other
  app.allow_extras();   // named here, in the tools' words
  // A file name such as /tmp/x.dll is no option, under Windows too.
  app.allow_windows_style_options(false);
  std::vector<CLI::Option*> parsed;
  for (const OptionNames& option : names) {
    if (option.takesValue) {
      parsed.push_back(app.add_option(Spelling(option))->multi_option_policy(CLI::MultiOptionPolicy::TakeAll));
    } else {
      parsed.push_back(app.add_flag(Spelling(option))->disable_flag_override());
    }
  }
  if (positionalName != nullptr) app.add_option(positionalName, given.positionals);
  std::reverse(split.begin(), split.end());  // CLI11 takes them last first
  try {
    app.parse(split);
  } catch (const CLI::ArgumentMismatch& mismatch) {
    // "--size: 1 required  missing" or "quiet was given a disallowed flag
    // override": the option's name leads the message.
    const std::string message = mismatch.what();
    const std::string name = message.substr(0, message.find_first_of(": "));
    const OptionNames* option = Named(names, name.rfind("-", 0) == 0 ? name : "--" + name);
    const std::string shown = option != nullptr ? option->longName : name;
    error = option != nullptr && !option->takesValue ? shown + " takes no value"
                                                     : shown + " needs a value (see --help)";
    return false;
  } catch (const CLI::ParseError& refused) {
    error = refused.what();
    return false;
  }
  bool optionsEnded = false;
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && extra.size() > 1 && extra[0] == '-') {
      error = "unknown option '" + extra + "' (see --help)";
    } else {
      error = "unexpected argument '" + extra + "'";
      if (positionalName == nullptr) error += ": this program takes options only";
    }
    return false;
  }
  given.values.clear();
  for (size_t row = 0; row < names.size(); ++row) {
    given.values.push_back(names[row].takesValue ? parsed[row]->results()
                                                 : std::vector<std::string>(parsed[row]->count()));
  }
  return true;
}

std::string WrappedText(const std::string& text, size_t columns) {
  std::string out;
  for (const std::string& line : Wrapped(text, columns)) out += line + "\n";
  return out;
}

std::string HelpOfOption(const char* longName, const char* shortName, const char* alias, const char* valueName,
                         const std::string& help, const char* defaultValue, size_t columns) {
  std::string names = "  ";
  names += *shortName != '\0' ? std::string(shortName) + ", " : "    ";
  names += longName;
  if (*alias != '\0') names += std::string(", ") + alias;
  if (valueName != nullptr) names += std::string(" ") + valueName;
  std::string full = help;
  if (defaultValue != nullptr) full += std::string(" (default ") + defaultValue + ")";

  std::string text;
  const std::vector<std::string> lines = Wrapped(full, columns - kNamesColumn);
  if (names.size() + 1 > kNamesColumn) text += names + "\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string lead = i == 0 && names.size() + 1 <= kNamesColumn ? names : "";
    text += lead + std::string(kNamesColumn - lead.size(), ' ') + lines[i] + "\n";
  }
  return text;
}

}  // namespace tessellum::preview
