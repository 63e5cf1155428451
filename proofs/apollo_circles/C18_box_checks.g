# Lemma C18 (3): everything a kept level's box computes is finite, given what
# BuildBox and BuildEndBox test before they compute: the level's tangency
# points (the triangles' corners p1, p2, p3), the inner circle's centre, the
# point p, the point before it (l) and the square's corners (q, s) below
# take_up::kBoxCoordinateBound = 2^64 in magnitude, the inner radius r in
# [0, PathLevels::kBoxLargestRadius], the half-width h in [2^kNarrowestRoom,
# 2^kWidestRoom].  In the code's operations and order, one rounding each:
#  - a gap triangle's test at a corner q (CrossU, CrossW, GapTriangleOf's cv,
#    HoldsBySides' products), the cross products' bounds combined from two
#    corners q and s (SidesOverBox's fl(fl(cv - cu) + cw) and its product
#    with cv);
#  - IsInside at a corner or at the box's point nearest the centre (Clamped
#    picks a coordinate of the box or of the centre, exactly);
#  - the room estimates' slopes (SlopesOf, RoomOutside of a circle), the
#    excess of a squared distance over a squared radius and its shortfall;
#  - SquareAbout's corners and span test, and a box's width in
#    WouldRebuildBoxesBelow (take_up/certified_square.h, kept_path.h).
# |.| is exact, and so are the edge differences' magnitudes that the slopes
# add (a1 .. a4 below stand for them, bounded as the edges are).
@rnd = float<ieee_64, ne>;
e2x = rnd(x2 - x1);
e2y = rnd(y2 - y1);
e3x = rnd(x3 - x1);
e3y = rnd(y3 - y1);
cv = rnd(rnd(e3y * e2x) - rnd(e3x * e2y));
cuAtQ = rnd(rnd(rnd(qy - y1) * e2x) - rnd(rnd(qx - x1) * e2y));
cwAtQ = rnd(rnd(rnd(qy - y1) * e3x) - rnd(rnd(qx - x1) * e3y));
cwAtS = rnd(rnd(rnd(sy - y1) * e3x) - rnd(rnd(sx - x1) * e3y));
firstSide = rnd(cuAtQ * cv);
secondSide = rnd(cwAtQ * cv);
thirdSum = rnd(rnd(cv - cuAtQ) + cwAtS);
thirdSide = rnd(thirdSum * cv);
edgeDifference = rnd(e3x - e2x);
edgeDifferenceY = rnd(e2y - e3y);
slopeU = rnd(a1 + a2);
slopeSum = rnd(a3 + a4);
dx = rnd(cx - qx);
dy = rnd(cy - qy);
distance2 = rnd(rnd(dx * dx) + rnd(dy * dy));
radius2 = rnd(r * r);
excess = rnd(distance2 - radius2);
shortfall = rnd(radius2 - distance2);
slopeCircle = rnd(rnd(b1 + b2) + r);
cornerLow = rnd(px - h);
cornerHigh = rnd(px + h);
apart = rnd(px - lx);
spanned = rnd(b1 * @box_steps_across@);
width = rnd(qx - sx);
{ x1 in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ y1 in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ x2 in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ y2 in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ x3 in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ y3 in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ qx in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ qy in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ sx in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ sy in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ cx in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ cy in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ px in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ lx in [-@box_coordinate_top@, @box_coordinate_top@]
  /\ r in [0, @apollo_box_largest_radius@]
  /\ h in [@narrowest_box@, @widest_box@]
  /\ a1 in [0, 1b65] /\ a2 in [0, 1b65] /\ a3 in [0, 1b66] /\ a4 in [0, 1b66]
  /\ b1 in [0, 1b65] /\ b2 in [0, 1b65]
  -> e2x in [-1b65, 1b65] /\ cv in [-1b131, 1b131] /\ cuAtQ in [-1b131, 1b131] /\ cwAtS in [-1b131, 1b131]
     /\ firstSide in [-1b262, 1b262] /\ secondSide in [-1b262, 1b262]
     /\ thirdSum in [-1b133, 1b133] /\ thirdSide in [-1b264, 1b264]
     /\ edgeDifference in [-1b66, 1b66] /\ edgeDifferenceY in [-1b66, 1b66]
     /\ slopeU in [0, 1b66] /\ slopeSum in [0, 1b67]
     /\ distance2 in [0, 1b131] /\ radius2 in [0, 1b124]
     /\ excess in [-1b124, 1b131] /\ shortfall in [-1b131, 1b124] /\ slopeCircle in [0, 1b67]
     /\ cornerLow in [-1b65, 1b65] /\ cornerHigh in [-1b65, 1b65] /\ apart in [-1b65, 1b65]
     /\ spanned in [0, 1b68] /\ width in [-1b65, 1b65] }
