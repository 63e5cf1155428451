// The two outputs of a render: a PNG picture and the raw counts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "colour_map.h"
#include "view.h"

namespace tessellum::preview {

// The picture, 8-bit RGB, each count coloured by `colours` under the limit.
bool WritePng(FILE* stream, const std::vector<int32_t>& counts, ImageSize size, const ColourMap& colours,
              int32_t maxIterations);

// The counts for users who map colours themselves: the four bytes "TCNT", the
// width and the height as 32-bit little-endian integers, then every count as a
// 32-bit little-endian signed integer, row by row from the top, each row from
// the left.
bool WriteCounts(FILE* stream, const std::vector<int32_t>& counts, ImageSize size);

}  // namespace tessellum::preview
