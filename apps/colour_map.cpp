#include "colour_map.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tessellum::preview {

std::optional<Rgb> ParseColour(const std::string& text) {
  const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (digits.size() != 6) return std::nullopt;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const unsigned long value = std::strtoul(digits.c_str(), nullptr, 16);
  return Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

std::optional<std::vector<Rgb>> ParseGradient(const std::string& text) {
  std::vector<Rgb> stops;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::optional<Rgb> colour = ParseColour(text.substr(start, comma - start));
    if (!colour) return std::nullopt;
    stops.push_back(*colour);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (stops.size() < 2) return std::nullopt;
  return stops;
}

std::string ColourText(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

ColourMap::ColourMap(std::vector<Rgb> stops, double speed, Rgb limitColour)
    : stops_(std::move(stops)), speed_(speed), limitColour_(limitColour) {}

Rgb ColourMap::operator()(int32_t count, int32_t maxIterations) const {
  if (count >= maxIterations) return limitColour_;
  // Counts below the limit are never negative for a limit above 0; a module
  // that answers one anyway is shown by its magnitude rather than crashing.
  // fmod is exact: the place within the cycle lies in [0, stops) for any
  // finite position, where dividing and subtracting again can fall just
  // outside it once the position is large.
  const double position = std::fabs(static_cast<double>(count)) * speed_;
  const double withinCycle = std::fmod(position, static_cast<double>(stops_.size()));
  const size_t lower = static_cast<size_t>(withinCycle);
  const size_t upper = (lower + 1) % stops_.size();
  const double fraction = withinCycle - std::floor(withinCycle);
  const auto mix = [fraction](uint8_t from, uint8_t to) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * fraction));
  };
  return Rgb{mix(stops_[lower].red, stops_[upper].red), mix(stops_[lower].green, stops_[upper].green),
             mix(stops_[lower].blue, stops_[upper].blue)};
}

}  // namespace tessellum::preview
