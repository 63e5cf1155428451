// The two outputs of a render: a PNG picture and the raw counts.
#pragma once

#include <cstdint>
#include <cstdio>
#include "colour_map.h"
#include "counts.h"
#include "view.h"

namespace tessellum::preview {

// The picture, 8-bit RGB, each count coloured by `colours` under the limit.
bool WritePng(FILE* stream, const Counts& counts, ImageSize size, const ColourMap& colours,
              int32_t maxIterations);

// The counts for users who map colours themselves: the four bytes "TCNT", the
// width and the height as 32-bit little-endian integers, then every count as a
// 32-bit little-endian signed integer, row by row from the top, each row from
// the left.
bool WriteCounts(FILE* stream, const Counts& counts, ImageSize size);

}  // namespace tessellum::preview
