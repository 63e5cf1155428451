// The two outputs of a render: a PNG picture and the raw counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "colour_map.h"
#include "counts.h"
#include "render_counts.h"
#include "view.h"

namespace tessellum::preview {

// A text of a PNG (a tEXt chunk): a keyword of 1 to 79 printable Latin-1
// characters and a Latin-1 text.
struct PngText {
  std::string keyword;
  std::string text;
};

// The picture, 8-bit RGB, each count coloured by `colours` under the limit,
// with `texts` ahead of the image data.  Bands of rows are coloured, filtered
// and compressed on the workers, each band a deflate stream of its own that
// ends on a byte boundary, so that the bands joined make the one zlib stream
// the image data must be.  `progress` hears of the bands done.  False with
// the reason in `error` when writing failed, or when `cancelled` became true
// (then `error` is empty).
bool WritePng(FILE* stream, const Counts& counts, ImageSize size, const ColourMap& colours, int32_t maxIterations,
              const std::vector<PngText>& texts, RenderWorkers& workers, const ProgressListener& progress,
              const std::atomic<bool>& cancelled, std::string& error);

// The tEXt chunks of the PNG file at `path` (a UTF-8 name), in order; false
// with the reason in `error` when it cannot be read or is no PNG.
bool ReadPngTexts(const std::string& path, std::vector<PngText>& texts, std::string& error);

// The counts for users who map colours themselves: the four bytes "TCNT", the
// width and the height as 32-bit little-endian integers, then every count as a
// 32-bit little-endian signed integer, row by row from the top, each row from
// the left.  `progress` hears of the rows written.  False with the system's
// reason in `error` when writing failed, or when `cancelled` became true (then
// `error` is empty).
bool WriteCounts(FILE* stream, const Counts& counts, ImageSize size, const ProgressListener& progress,
                 const std::atomic<bool>& cancelled, std::string& error);

}  // namespace tessellum::preview
