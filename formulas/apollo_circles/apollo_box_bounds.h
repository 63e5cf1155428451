// The bounds of Apollo Circles' tests over a box from their values at its
// corners (lemma C18 (1) and (4), apollo_boxes.cpp), written over the number
// type so that the tests can run them on a small floating-point format
// (proofs/small_format/); the formula's boxes use them over doubles.
#pragma once

#include "strict_double.h"

#include "apollo_level.h"
#include "take_up/certified_square.h"

namespace tessellum::apollo {

using take_up::BasicBox;
using take_up::BasicRange;

// Internal to each unit that includes it, so that GCC inlines them into
// BuildBox and BuildEndBox as the expressions they are.
namespace {

// CrossU or CrossW over the box, from the two corners that the signs of the
// edge it takes name (lemma C18 (1)): the cross product grows with the
// point's y where edgeX >= 0 and falls as its x grows where edgeY >= 0.
template <typename Number, Number (*Cross)(const BasicGapTriangle<Number>&, BasicPoint<Number>)>
BasicRange<Number> CrossOver(const BasicGapTriangle<Number>& t, Number edgeX, Number edgeY,
                             const BasicBox<Number>& box) {
  const Number lowY = edgeX >= 0.0 ? box.yLow : box.yHigh;
  const Number highY = edgeX >= 0.0 ? box.yHigh : box.yLow;
  const Number lowX = edgeY >= 0.0 ? box.xHigh : box.xLow;
  const Number highX = edgeY >= 0.0 ? box.xLow : box.xHigh;
  return BasicRange<Number>{Cross(t, BasicPoint<Number>{lowX, lowY}), Cross(t, BasicPoint<Number>{highX, highY})};
}

// The three sides' tests of HoldsBySides over the box: the ranges of
// fl(cu cv), fl(cw cv) and fl(fl(fl(cv - cu) + cw) cv).
template <typename Number>
struct SidesOver {
  BasicRange<Number> first;
  BasicRange<Number> second;
  BasicRange<Number> third;
};

template <typename Number>
SidesOver<Number> SidesOverBox(const BasicGapTriangle<Number>& t, const BasicBox<Number>& box) {
  const BasicRange<Number> cu = CrossOver<Number, CrossU<Number>>(t, t.edge2X, t.edge2Y, box);
  const BasicRange<Number> cw = CrossOver<Number, CrossW<Number>>(t, t.edge3X, t.edge3Y, box);
  const BasicRange<Number> sum{(t.cv - cu.high) + cw.low, (t.cv - cu.low) + cw.high};
  return SidesOver<Number>{Times(cu, t.cv), Times(cw, t.cv), Times(sum, t.cv)};
}

template <typename Number>
bool HoldsThroughout(const BasicGapTriangle<Number>& t, const BasicBox<Number>& box) {
  const SidesOver<Number> sides = SidesOverBox(t, box);
  return sides.first.low > 0.0 && sides.second.high < 0.0 && sides.third.low > 0.0;
}

template <typename Number>
bool FailsThroughout(const BasicGapTriangle<Number>& t, const BasicBox<Number>& box) {
  const SidesOver<Number> sides = SidesOverBox(t, box);
  return sides.first.high <= 0.0 || sides.second.low >= 0.0 || sides.third.high <= 0.0;
}

template <typename Number>
Number Clamped(Number v, Number low, Number high) {
  return v < low ? low : (v > high ? high : v);
}

// IsInside over the box is false where it is false at the box's point nearest
// the centre (lemma C18 (1)).
template <typename Number>
bool OutsideThroughout(BasicCircle<Number> circle, const BasicBox<Number>& box) {
  const BasicPoint<Number> nearest{Clamped(circle.x, box.xLow, box.xHigh), Clamped(circle.y, box.yLow, box.yHigh)};
  return !IsInside(circle, nearest);
}

// IsInside over the box holds where it holds at each corner (lemma C18 (4)).
template <typename Number>
bool InsideThroughout(BasicCircle<Number> circle, const BasicBox<Number>& box) {
  using Corner = BasicPoint<Number>;
  return IsInside(circle, Corner{box.xLow, box.yLow}) && IsInside(circle, Corner{box.xHigh, box.yLow}) &&
         IsInside(circle, Corner{box.xLow, box.yHigh}) && IsInside(circle, Corner{box.xHigh, box.yHigh});
}

}  // namespace

}  // namespace tessellum::apollo
