// The box of a kept level (lemma C18): a square about the point, its
// half-width estimated from what the level's tests compute at the point, and
// kept only where the tests, bounded over the whole square by their values at
// its corners, answer throughout as they did at the point.
//
// Built with TESSELLUM_WIDEST_BOXES (a build of the formulas for the tests,
// never the module's), a box is instead the widest square about the point
// that the checks accept: there the checks alone decide where a box ends, and
// a test that probes its edges finds any check that accepts too much.
#include "kept_path.h"

#include <bit>
#include <cstdint>

namespace tessellum::apollo {

namespace {

// The least and the greatest value a computed quantity takes over a box.
struct Range {
  double low;
  double high;
};

// CrossU or CrossW over the box, from the two corners that the signs of the
// edge it takes name (lemma C18 (1)): the cross product grows with the
// point's y where edgeX >= 0 and falls as its x grows where edgeY >= 0.
template <double (*Cross)(const GapTriangle&, Point)>
Range CrossOver(const GapTriangle& t, double edgeX, double edgeY, const Box& box) {
  const double lowY = edgeX >= 0.0 ? box.yLow : box.yHigh;
  const double highY = edgeX >= 0.0 ? box.yHigh : box.yLow;
  const double lowX = edgeY >= 0.0 ? box.xHigh : box.xLow;
  const double highX = edgeY >= 0.0 ? box.xLow : box.xHigh;
  return Range{Cross(t, Point{lowX, lowY}), Cross(t, Point{highX, highY})};
}

// fl(v cv) for v within `range`: monotone in v, so between its ends' values.
Range Times(Range range, double cv) {
  const double first = range.low * cv;
  const double second = range.high * cv;
  return first <= second ? Range{first, second} : Range{second, first};
}

// The three sides' tests of HoldsBySides over the box: the ranges of
// fl(cu cv), fl(cw cv) and fl(fl(fl(cv - cu) + cw) cv).
struct SidesOver {
  Range first;
  Range second;
  Range third;
};

SidesOver SidesOverBox(const GapTriangle& t, const Box& box) {
  const Range cu = CrossOver<CrossU>(t, t.edge2X, t.edge2Y, box);
  const Range cw = CrossOver<CrossW>(t, t.edge3X, t.edge3Y, box);
  const Range sum{(t.cv - cu.high) + cw.low, (t.cv - cu.low) + cw.high};
  return SidesOver{Times(cu, t.cv), Times(cw, t.cv), Times(sum, t.cv)};
}

bool HoldsThroughout(const GapTriangle& t, const Box& box) {
  const SidesOver sides = SidesOverBox(t, box);
  return sides.first.low > 0.0 && sides.second.high < 0.0 && sides.third.low > 0.0;
}

bool FailsThroughout(const GapTriangle& t, const Box& box) {
  const SidesOver sides = SidesOverBox(t, box);
  return sides.first.high <= 0.0 || sides.second.low >= 0.0 || sides.third.high <= 0.0;
}

double Clamped(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

// IsInside over the box is false where it is false at the box's point nearest
// the centre (lemma C18 (1)).
bool OutsideThroughout(Circle circle, const Box& box) {
  return !IsInside(circle, Point{Clamped(circle.x, box.xLow, box.xHigh), Clamped(circle.y, box.yLow, box.yHigh)});
}

// The room estimates: as exponents of two, the half-width by which the point
// may move before a value v of its tests, which moves by at most g times that
// (for g the sum of the magnitudes of v's slopes in x and y), could reach
// zero, with a factor of 4 to spare for rounding: 2^(e(v) - e(g) - 2) <
// |v| / (2 g), for e the exponent of a normal double.  Computed from the
// exponents' bits, without a division; a zero or subnormal v has no room, a
// zero or subnormal g all the room a box is given.
constexpr int32_t kNoRoom = -2000;

int32_t ExponentOf(double v) {
  const int32_t field = static_cast<int32_t>(std::bit_cast<uint64_t>(v) >> 52) & 0x7FF;
  return field == 0 ? kNoRoom : field - 1023;
}

int32_t RoomOf(double v, double g) {
  const int32_t ev = ExponentOf(v);
  return ev == kNoRoom ? kNoRoom : ev - ExponentOf(g) - 2;
}

int32_t Least(int32_t first, int32_t second) { return first < second ? first : second; }
int32_t Most(int32_t first, int32_t second) { return first > second ? first : second; }

// The slopes of cu, cw and fl(fl(cv - cu) + cw) in the point, summed.
struct Slopes {
  double u;
  double w;
  double sum;
};

Slopes SlopesOf(const GapTriangle& t) {
  return Slopes{AbsoluteValue(t.edge2X) + AbsoluteValue(t.edge2Y), AbsoluteValue(t.edge3X) + AbsoluteValue(t.edge3Y),
                AbsoluteValue(t.edge3X - t.edge2X) + AbsoluteValue(t.edge2Y - t.edge3Y)};
}

// The room within which the point stays inside the triangle, and within which
// a point outside it stays outside (by a side whose test it fails).
int32_t RoomInside(const GapTriangle& t, Point p) {
  const double cu = CrossU(t, p);
  const double cw = CrossW(t, p);
  const Slopes slopes = SlopesOf(t);
  return Least(Least(RoomOf(cu, slopes.u), RoomOf(cw, slopes.w)), RoomOf((t.cv - cu) + cw, slopes.sum));
}

int32_t RoomOutside(const GapTriangle& t, Point p) {
  const double cu = CrossU(t, p);
  const double cw = CrossW(t, p);
  const double sum = (t.cv - cu) + cw;
  const Slopes slopes = SlopesOf(t);
  int32_t room = kNoRoom;
  if (cu * t.cv <= 0.0) room = Most(room, RoomOf(cu, slopes.u));
  if (cw * t.cv >= 0.0) room = Most(room, RoomOf(cw, slopes.w));
  if (sum * t.cv <= 0.0) room = Most(room, RoomOf(sum, slopes.sum));
  return room;
}

// Outside a circle: dist^2 - r^2 = (dist - r)(dist + r), and dist + r is at
// most |dx| + |dy| + r, so a move by less than dist - r, which sqrt(2) times
// the half-width bounds, keeps the point outside; inside, the same with the
// signs turned.
int32_t RoomOutside(Circle circle, Point p) {
  const double dx = circle.x - p.x;
  const double dy = circle.y - p.y;
  const double excess = (dx * dx + dy * dy) - circle.radius * circle.radius;
  return RoomOf(excess, (AbsoluteValue(dx) + AbsoluteValue(dy)) + circle.radius);
}

// IsInside over the box holds where it holds at each corner (lemma C18 (4)).
bool InsideThroughout(Circle circle, const Box& box) {
  return IsInside(circle, Point{box.xLow, box.yLow}) && IsInside(circle, Point{box.xHigh, box.yLow}) &&
         IsInside(circle, Point{box.xLow, box.yHigh}) && IsInside(circle, Point{box.xHigh, box.yHigh});
}

// What lemma C18 (3) asks of a point a box is built from; false for NaNs and
// infinities.
bool InBounds(Point p) {
  return AbsoluteValue(p.x) < KeptPath::kBoxCoordinateBound && AbsoluteValue(p.y) < KeptPath::kBoxCoordinateBound;
}

// 2^room, for a room in [kNarrowestRoom, kWidestRoom], from its bits.
double HalfWidthOfRoom(int32_t room) { return std::bit_cast<double>(static_cast<uint64_t>(room + 1023) << 52); }

// The square of half-width `halfWidth` about p, where the square spans
// kStepsPerHalfWidth steps from `last` to p and its corners lie in bounds; p
// and `last` are in bounds.
bool SquareAbout(Point p, Point last, double halfWidth, Box& square) {
  if (!(AbsoluteValue(p.x - last.x) * kStepsPerHalfWidth <= halfWidth &&
        AbsoluteValue(p.y - last.y) * kStepsPerHalfWidth <= halfWidth)) {
    return false;
  }
  square = Box{p.x - halfWidth, p.x + halfWidth, p.y - halfWidth, p.y + halfWidth};
  return InBounds(Point{square.xLow, square.yLow}) && InBounds(Point{square.xHigh, square.yHigh});
}

// The least room of a square that SquareAbout would not refuse for its span
// alone: 2^room >= kStepsPerHalfWidth |p - last| needs room at least this,
// so that a box whose estimates fall below it is given up before the rest
// are computed.
int32_t LeastRoomSpanning(Point p, Point last) {
  const double dx = AbsoluteValue(p.x - last.x);
  const double dy = AbsoluteValue(p.y - last.y);
  return ExponentOf(dx > dy ? dx : dy) + ExponentOf(kStepsPerHalfWidth);
}

#if defined(TESSELLUM_WIDEST_BOXES)
constexpr bool kWidestBoxes = true;
#else
constexpr bool kWidestBoxes = false;
#endif

// The square about p of half-width 2^room (at most kWidestRoom) that
// SquareAbout gives, where `certifies` accepts it.  With kWidestBoxes, the
// widest square that both accept instead: the squares that SquareAbout
// gives are those from some half-width on, 2^(least + 1) among them, and
// those that the checks accept are those up to some half-width, a smaller
// square's corner bounds lying within a larger one's; a positive double's
// bits order as its values do, so the widest is found by bisection of the
// bits.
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

// Whether the inner circle of a level and the points p and `last` are in
// bounds; a NaN radius is not.
bool InnerCircleInBounds(const Level& level, Point p, Point last) {
  const Circle d = level.d;
  return InBounds(p) && InBounds(last) && InBounds(Point{d.x, d.y}) && d.radius >= 0.0 &&
         d.radius <= KeptPath::kBoxLargestRadius;
}

}  // namespace

bool BuildBox(const Level& level, Point p, Point last, Box& box) {
  const Gap& gap = level.gap;
  const Circle d = level.d;
  const int32_t step = level.entered;
  if (!InnerCircleInBounds(level, p, last) || !InBounds(level.tAD) || !InBounds(level.tBD) || !InBounds(gap.tAB)) {
    return false;
  }
  if (step >= 2 && (!InBounds(level.tCD) || !InBounds(gap.tAC))) return false;
  if (step == 3 && !InBounds(gap.tBC)) return false;

  // The smaller gaps' triangles in the order the level tries them.
  GapTriangle triangles[3] = {GapTriangleOf(level.tAD, level.tBD, gap.tAB), {}, {}};
  if (step >= 2) triangles[1] = GapTriangleOf(level.tAD, level.tCD, gap.tAC);
  if (step == 3) triangles[2] = GapTriangleOf(level.tBD, level.tCD, gap.tBC);

  const int32_t least = LeastRoomSpanning(p, last);
  int32_t room = RoomOutside(d, p);
  for (int32_t tried = 0; tried < step - 1 && room >= least; ++tried) {
    room = Least(room, RoomOutside(triangles[tried], p));
  }
  if (room < least && !kWidestBoxes) return false;
  room = Least(room, RoomInside(triangles[step - 1], p));

  const auto certifies = [&](const Box& square) {
    if (!OutsideThroughout(d, square)) return false;
    for (int32_t tried = 0; tried < step - 1; ++tried) {
      if (!FailsThroughout(triangles[tried], square)) return false;
    }
    return HoldsThroughout(triangles[step - 1], square);
  };
  return CertifiedSquare(p, last, room, least, certifies, box);
}

bool BuildEndBox(const Level& level, Point p, Point last, Box& box) {
  if (!InnerCircleInBounds(level, p, last)) return false;
  const Circle d = level.d;
  const double dx = d.x - p.x;
  const double dy = d.y - p.y;
  const double shortfall = d.radius * d.radius - (dx * dx + dy * dy);
  const int32_t room = RoomOf(shortfall, (AbsoluteValue(dx) + AbsoluteValue(dy)) + d.radius);
  return CertifiedSquare(p, last, room, LeastRoomSpanning(p, last),
                         [&](const Box& square) { return InsideThroughout(d, square); }, box);
}

}  // namespace tessellum::apollo
