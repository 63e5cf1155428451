// What the formulas' box checks share (kept_path.h): the square about a
// point whose half-width an estimate proposes, kept only where the formula's
// certificate accepts it, and the monotone bounds that certificates are made
// of.
//
// K2 (monotone rounding).  Rounding to nearest is monotone: a <= b gives
//   fl(a) <= fl(b).  So fl(q - c) and fl(c - q) are monotone in q,
//   fl(s e) is monotone in s for a fixed factor e (nondecreasing where
//   e >= 0, nonincreasing where e <= 0), fl(s + t) and fl(s - t) are monotone
//   in each operand, and fl(s / t) is nondecreasing in s >= 0 and
//   nonincreasing in t > 0.  A value that a level's test computes from a
//   point q by such steps, each monotone in q's x and in q's y, therefore
//   takes its least and its greatest value over a box at corners that the
//   signs of the steps name; a certificate bounds each test's value over a
//   box by its values there.  It holds of finite values, which the formulas'
//   bounds on what a box is built from ensure (for Apollo Circles lemma
//   C18 (3), proofs/apollo_circles/C18_box_checks.g).  (Checked on small
//   formats, every step on every pair of values and Times on every range:
//   proofs/small_format/monotone_bounds_test.cpp.)
//
// Built with TESSELLUM_WIDEST_BOXES (a build of the formulas for the tests,
// never the module's), a box is instead the widest square about the point
// that the checks accept: there the checks alone decide where a box ends, and
// a test that probes its edges finds any check that accepts too much.
#pragma once

#include "strict_double.h"

#include <bit>
#include <cstdint>

#include "kept_path.h"

namespace tessellum::take_up {

// The values a box is built from lie below this in magnitude, so that what
// the checks compute stays finite (lemma K2).
inline constexpr double kBoxCoordinateBound = 0x1p64;

// A box's half-width is 2^room for a room in [kNarrowestRoom, kWidestRoom]:
// a normal double, and small enough beside kBoxCoordinateBound that the
// corners stay finite.
inline constexpr int32_t kNarrowestRoom = -1022;
inline constexpr int32_t kWidestRoom = 60;

#if defined(TESSELLUM_WIDEST_BOXES)
inline constexpr bool kWidestBoxes = true;
#else
inline constexpr bool kWidestBoxes = false;
#endif

// The least and the greatest value a computed quantity takes over a box.
template <typename Number>
struct BasicRange {
  Number low;
  Number high;
};
using Range = BasicRange<double>;

// fl(v f) for v within `range` and a fixed factor f: monotone in v, so
// between its ends' values.
template <typename Number>
BasicRange<Number> Times(BasicRange<Number> range, Number f) {
  const Number first = range.low * f;
  const Number second = range.high * f;
  return first <= second ? BasicRange<Number>{first, second} : BasicRange<Number>{second, first};
}

// Whether a point lies within kBoxCoordinateBound in both coordinates.
inline bool InBounds(Point p) { return AbsoluteValue(p.x) < kBoxCoordinateBound && AbsoluteValue(p.y) < kBoxCoordinateBound; }

// The room estimates: as exponents of two, the half-width by which a point
// may move before a value v of its tests, which moves by at most g times that
// (for g the sum of the magnitudes of v's slopes in x and y), could reach
// zero, with a factor of 4 to spare for rounding: 2^(e(v) - e(g) - 2) <
// |v| / (2 g), for e the exponent of a normal double.  Computed from the
// exponents' bits, without a division; a zero or subnormal v has no room, a
// zero or subnormal g all the room a box is given.
inline constexpr int32_t kNoRoom = -2000;

inline int32_t ExponentOf(double v) {
  const int32_t field = static_cast<int32_t>(std::bit_cast<uint64_t>(v) >> 52) & 0x7FF;
  return field == 0 ? kNoRoom : field - 1023;
}

inline int32_t RoomOf(double v, double g) {
  const int32_t ev = ExponentOf(v);
  return ev == kNoRoom ? kNoRoom : ev - ExponentOf(g) - 2;
}

inline int32_t Least(int32_t first, int32_t second) { return first < second ? first : second; }
inline int32_t Most(int32_t first, int32_t second) { return first > second ? first : second; }

// 2^room, for a room in [kNarrowestRoom, kWidestRoom], from its bits.
inline double HalfWidthOfRoom(int32_t room) {
  return std::bit_cast<double>(static_cast<uint64_t>(room + 1023) << 52);
}

// The least room of a square that SquareAbout would not refuse for its span
// alone: 2^room >= kStepsPerHalfWidth |p - last| needs room at least this,
// so that a box whose estimates fall below it is given up before the rest
// are computed.
inline int32_t LeastRoomSpanning(Point p, Point last) {
  const double dx = AbsoluteValue(p.x - last.x);
  const double dy = AbsoluteValue(p.y - last.y);
  return ExponentOf(dx > dy ? dx : dy) + ExponentOf(kStepsPerHalfWidth);
}

// The square of half-width `halfWidth` about p, where the square spans
// kStepsPerHalfWidth steps from `last` to p and its corners lie in bounds; p
// and `last` are in bounds.
inline bool SquareAbout(Point p, Point last, double halfWidth, Box& square) {
  if (!(AbsoluteValue(p.x - last.x) * kStepsPerHalfWidth <= halfWidth &&
        AbsoluteValue(p.y - last.y) * kStepsPerHalfWidth <= halfWidth)) {
    return false;
  }
  square = Box{p.x - halfWidth, p.x + halfWidth, p.y - halfWidth, p.y + halfWidth};
  return InBounds(Point{square.xLow, square.yLow}) && InBounds(Point{square.xHigh, square.yHigh});
}

// The square about p of half-width 2^room (at most kWidestRoom) that
// SquareAbout gives, where `certifies` accepts it.  With kWidestBoxes, the
// widest square that both accept instead: the squares that SquareAbout
// gives are those from some half-width on, 2^(least + 1) among them, and
// those that the checks accept are those up to some half-width, a smaller
// square's corner bounds lying within a larger one's (lemma K2); a positive
// double's bits order as its values do, so the widest is found by bisection
// of the bits.
template <typename Certifies>
bool CertifiedSquare(Point p, Point last, int32_t room, int32_t least, Certifies certifies, Box& square) {
  if constexpr (kWidestBoxes) {
    const auto accepts = [&](uint64_t bits) {
      return SquareAbout(p, last, std::bit_cast<double>(bits), square) && certifies(square);
    };
    if (least >= kWidestRoom) return false;
    uint64_t accepted = std::bit_cast<uint64_t>(HalfWidthOfRoom(least < kNarrowestRoom ? kNarrowestRoom : least + 1));
    uint64_t refused = std::bit_cast<uint64_t>(HalfWidthOfRoom(kWidestRoom));
    if (!accepts(accepted)) return false;
    if (accepts(refused)) return true;
    while (refused - accepted > 1) {
      const uint64_t middle = accepted + (refused - accepted) / 2;
      (accepts(middle) ? accepted : refused) = middle;
    }
    return accepts(accepted);
  }
  if (room < kNarrowestRoom) return false;
  return SquareAbout(p, last, HalfWidthOfRoom(room < kWidestRoom ? room : kWidestRoom), square) && certifies(square);
}

}  // namespace tessellum::take_up
