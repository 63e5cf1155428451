// What one descent of Sierpinski's Triangle leaves for the next point of the
// same caller: the triangles its path entered, level by level.  A triangle of
// the descent depends on the choices of the path above it only (each apex is
// computed from the level above's apex and the level's exact width and
// height), so a later point whose descent makes the same choices computes the
// same bits; the descent decides from the kept triangles where a point may
// take it up (lemma S8).  The memo knows nothing of who holds it: the caller
// keeps one per thread, and zeroed it is empty.
#pragma once

#include <cstdint>

namespace tessellum {

struct SierpinskiMemo {
  // Levels kept: deeper ones would never be taken up (lemma S9).
  static constexpr int32_t kLevels = 44;

  // The triangles of levels 1 ... keptLevels of the last descent that went
  // deeper than the first few levels (later ones left it alone): entry i is
  // the triangle entered by the step at level i, with the count after that
  // step; its width and height are those of level i + 1, 4 * 2^-(i+1) and
  // sqrt(12.0) * 2^-(i+1).  The first few entries, which no descent takes up
  // at (kFewestLevelsTakenUp), are left as they are.
  int32_t keptLevels;
  int32_t count[kLevels];
  double apexX[kLevels];
  double apexY[kLevels];
};

}  // namespace tessellum
