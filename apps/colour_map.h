// Turning counts into colours, as a host's colour mapping does: a cyclic
// gradient walked at a chosen speed, and one fixed colour for the points whose
// count reached the iteration limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessellum::preview {

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// "RRGGBB" in hexadecimal, with or without a leading '#'.
std::optional<Rgb> ParseColour(const std::string& text);

// Colours separated by commas, at least two.
std::optional<std::vector<Rgb>> ParseGradient(const std::string& text);

// "0b1d51": the colour as ParseColour reads it.
std::string ColourText(Rgb colour);

// Far above any useful speed (a gradient repeats after a few stops), and far
// enough below the largest double that count * speed stays finite for every
// count a 32-bit integer holds.
inline constexpr double kMaxColourSpeed = 1e100;

class ColourMap {
 public:
  // `stops` must hold at least two colours; `speed` must be above 0 and at
  // most kMaxColourSpeed, so that the position of every count is finite.
  ColourMap(std::vector<Rgb> stops, double speed, Rgb limitColour);

  // The colour of `count` under iteration limit `maxIterations`.  A count at
  // the limit gets the limit colour; any other count c sits at position
  // c * speed along the gradient, measured in stops: position 0 is the first
  // stop, 1 the second, and after the last stop the gradient starts again at
  // the first.  Between two stops the channels are mixed linearly and rounded.
  Rgb operator()(int32_t count, int32_t maxIterations) const;

 private:
  std::vector<Rgb> stops_;
  double speed_;
  Rgb limitColour_;
};

}  // namespace tessellum::preview
