// The tests of a level of Apollo Circles' descent, in the written arithmetic:
// whether the point lies inside the level's inner circle, and inside the
// straight triangle of one of its smaller gaps.  The descent asks them of the
// point; a kept level's box (kept_boxes.h) asks them of the corners of a box,
// with the same operations on the same operands, so that what it finds there
// bounds what the descent would find anywhere inside.
#pragma once

#include "strict_double.h"

#include "apollo_memo.h"
#include "circle.h"

namespace tessellum::apollo {

// Strict: a point at exactly the radius is outside, and any NaN fails.  Its
// operations stay finite in a quiet descent by lemma C11.
inline bool IsInside(Circle circle, Point p) {
  const double dx = circle.x - p.x;
  const double dy = circle.y - p.y;
  return circle.radius * circle.radius > dx * dx + dy * dy;
}

// A straight triangle p1 p2 p3 by what its test computes from its corners
// alone: the edges from p1 and their cross product cv.
struct GapTriangle {
  Point p1;
  double edge2X;  // p2 - p1
  double edge2Y;
  double edge3X;  // p3 - p1
  double edge3Y;
  double cv;
};

inline GapTriangle GapTriangleOf(Point p1, Point p2, Point p3) {
  const double edge2X = p2.x - p1.x;
  const double edge2Y = p2.y - p1.y;
  const double edge3X = p3.x - p1.x;
  const double edge3Y = p3.y - p1.y;
  return GapTriangle{p1, edge2X, edge2Y, edge3X, edge3Y, edge3Y * edge2X - edge3X * edge2Y};
}

// The cross products of the point with the edges from p1: cu with p2 - p1,
// cw with p3 - p1.
inline double CrossU(const GapTriangle& t, Point p) { return (p.y - t.p1.y) * t.edge2X - (p.x - t.p1.x) * t.edge2Y; }
inline double CrossW(const GapTriangle& t, Point p) { return (p.y - t.p1.y) * t.edge3X - (p.x - t.p1.x) * t.edge3Y; }

// The three sides' tests: the point on the same side of each edge as the
// opposite corner.
inline bool HoldsBySides(double cu, double cv, double cw) {
  return cu * cv > 0.0 && cw * cv < 0.0 && ((cv - cu) + cw) * cv > 0.0;
}

// Whether the point lies strictly inside the straight triangle p1 p2 p3: an
// edge, a corner, a degenerate triangle (cv == 0) and any NaN give false; its
// operations stay finite in a quiet descent by lemma C14.
inline bool PointInGapTriangle(Point p1, Point p2, Point p3, Point p) {
  const GapTriangle t = GapTriangleOf(p1, p2, p3);
  return HoldsBySides(CrossU(t, p), t.cv, CrossW(t, p));
}

}  // namespace tessellum::apollo
