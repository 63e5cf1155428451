#include "image_files.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(_WIN32)
#include "windows_text.h"
#endif

namespace tessellum::preview {

namespace {

// Rows per band: enough that the end of each band's stream costs nothing
// against its data, few enough that the workers share the last bands evenly.
constexpr int32_t kRowsPerBand = 32;
constexpr int32_t kPaletteSize = 1 << 16;
// How often the counts' writing tells its progress, as the workers do.
constexpr std::chrono::milliseconds kProgressInterval{100};

void AppendBigEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendLittleEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Writes all of `bytes`; on failure the system's reason is in `error`.
bool WriteAll(FILE* stream, const uint8_t* bytes, size_t size, std::string& error) {
  errno = 0;
  if (std::fwrite(bytes, 1, size, stream) == size) return true;
  error = errno != 0 ? std::strerror(errno) : "the write was cut short";
  return false;
}

// A chunk: its length, its type, its data and the CRC-32 of type and data.
bool WriteChunk(FILE* stream, const char type[4], const uint8_t* data, size_t size, std::string& error) {
  std::vector<uint8_t> head;
  AppendBigEndian(head, static_cast<uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(type), 4);
  // zlib takes lengths as uInt: a chunk of a band fits.  (Given no data at
  // all, crc32 starts afresh instead of going on.)
  if (size != 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::vector<uint8_t> tail;
  AppendBigEndian(tail, static_cast<uint32_t>(crc));
  return WriteAll(stream, head.data(), head.size(), error) && (size == 0 || WriteAll(stream, data, size, error)) &&
         WriteAll(stream, tail.data(), tail.size(), error);
}

int Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// A row of RGB pixels as `filter` gives it: each byte less its prediction
// from the byte to the left, the one above and the one above left (0 beyond
// the left edge).
void Filter(uint8_t filter, const uint8_t* row, const uint8_t* previous, size_t size, uint8_t* out) {
  constexpr size_t kPixelBytes = 3;
  const size_t lead = std::min(kPixelBytes, size);
  switch (filter) {
    case 0:
      std::memcpy(out, row, size);
      break;
    case 1:
      std::memcpy(out, row, lead);
      for (size_t i = kPixelBytes; i < size; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - kPixelBytes]);
      break;
    case 2:
      for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(row[i] - previous[i]);
      break;
    case 3:
      for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(row[i] - previous[i] / 2);
      for (size_t i = kPixelBytes; i < size; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - (row[i - kPixelBytes] + previous[i]) / 2);
      }
      break;
    default:
      for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(row[i] - previous[i]);
      for (size_t i = kPixelBytes; i < size; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - kPixelBytes], previous[i], previous[i - kPixelBytes]));
      }
      break;
  }
}

// The row with the filter byte in front, by whichever of the five filters of
// PNG makes bytes that, read as signed, sum to the least magnitude: the usual
// choice, which favours runs of small differences that deflate finds again.
void AppendFilteredRow(const std::vector<uint8_t>& row, const std::vector<uint8_t>& previous,
                       std::vector<uint8_t>& candidate, std::vector<uint8_t>& best, std::vector<uint8_t>& out) {
  uint64_t bestCost = UINT64_MAX;
  uint8_t bestFilter = 0;
  for (uint8_t filter = 0; filter < 5 && bestCost != 0; ++filter) {
    Filter(filter, row.data(), previous.data(), row.size(), candidate.data());
    uint64_t cost = 0;
    for (const uint8_t byte : candidate) cost += static_cast<uint64_t>(std::abs(static_cast<int8_t>(byte)));
    if (cost < bestCost) {
      bestCost = cost;
      bestFilter = filter;
      std::swap(candidate, best);
    }
  }
  out.push_back(bestFilter);
  out.insert(out.end(), best.begin(), best.end());
}

// A band of rows as PNG filters them, compressed: a raw deflate stream that
// ends on a byte boundary (the last band's ends the image), with the Adler-32
// of its filtered bytes.
struct Band {
  std::vector<uint8_t> compressed;
  uLong adler = 0;
  size_t filteredSize = 0;
  bool ok = false;
};

Band CompressBand(const Counts& counts, ImageSize size, const ColourMap& colours, int32_t maxIterations,
                  const std::vector<Rgb>& palette, int32_t firstRow, int32_t rows, bool last) {
  const size_t rowBytes = static_cast<size_t>(size.width) * 3;
  std::vector<uint8_t> row(rowBytes), previous(rowBytes, 0), candidate(rowBytes), best(rowBytes), filtered;
  filtered.reserve((rowBytes + 1) * static_cast<size_t>(rows));
  const auto colourRow = [&](int32_t r, std::vector<uint8_t>& into) {
    const int32_t* in = counts.data() + static_cast<size_t>(r) * static_cast<size_t>(size.width);
    for (int32_t column = 0; column < size.width; ++column) {
      const int32_t count = in[column];
      const Rgb colour = count >= 0 && static_cast<size_t>(count) < palette.size() ? palette[static_cast<size_t>(count)]
                                                                                    : colours(count, maxIterations);
      into[3 * static_cast<size_t>(column)] = colour.red;
      into[3 * static_cast<size_t>(column) + 1] = colour.green;
      into[3 * static_cast<size_t>(column) + 2] = colour.blue;
    }
  };
  // The filters look at the row above, which for the band's first row lies
  // in the band before.
  if (firstRow > 0) colourRow(firstRow - 1, previous);
  for (int32_t r = firstRow; r < firstRow + rows; ++r) {
    colourRow(r, row);
    AppendFilteredRow(row, previous, candidate, best, filtered);
    std::swap(row, previous);
  }

  Band band;
  band.filteredSize = filtered.size();
  band.adler = adler32(adler32(0L, Z_NULL, 0), filtered.data(), static_cast<uInt>(filtered.size()));
  z_stream deflater{};
  if (deflateInit2(&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return band;
  }
  band.compressed.resize(deflateBound(&deflater, static_cast<uLong>(filtered.size())) + 16);
  deflater.next_in = filtered.data();
  deflater.avail_in = static_cast<uInt>(filtered.size());
  deflater.next_out = band.compressed.data();
  deflater.avail_out = static_cast<uInt>(band.compressed.size());
  const int status = deflate(&deflater, last ? Z_FINISH : Z_SYNC_FLUSH);
  band.ok = (last ? status == Z_STREAM_END : status == Z_OK) && deflater.avail_in == 0;
  band.compressed.resize(band.compressed.size() - deflater.avail_out);
  // The bound is far above what fractal pictures compress to; the bands wait
  // together for their turn to be written, in a 32-bit address space.
  band.compressed.shrink_to_fit();
  deflateEnd(&deflater);
  return band;
}

}  // namespace

bool WritePng(FILE* stream, const Counts& counts, ImageSize size, const ColourMap& colours, int32_t maxIterations,
              const std::vector<PngText>& texts, RenderWorkers& workers, const ProgressListener& progress,
              const std::atomic<bool>& cancelled, std::string& error) {
  const int32_t bandCount = (size.height + kRowsPerBand - 1) / kRowsPerBand;
  // The colours of the counts up to the limit, looked up instead of mixed
  // again for every pixel; a count beyond the table is mixed as it comes.
  std::vector<Rgb> palette(static_cast<size_t>(std::clamp(maxIterations, 0, kPaletteSize - 1)) + 1);
  for (size_t count = 0; count < palette.size(); ++count) {
    palette[count] = colours(static_cast<int32_t>(count), maxIterations);
  }
  std::vector<Band> bands(static_cast<size_t>(bandCount));
  // Memory refused on a worker is told here rather than ending the program
  // from a thread: the band stays not ok.
  std::atomic<bool> outOfMemory{false};
  const std::function<void(int32_t)> compress = [&](int32_t index) {
    const int32_t first = index * kRowsPerBand;
    try {
      bands[static_cast<size_t>(index)] = CompressBand(counts, size, colours, maxIterations, palette, first,
                                                       std::min(kRowsPerBand, size.height - first),
                                                       index + 1 == bandCount);
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
    }
  };
  error.clear();
  if (!workers.Run(bandCount, compress, progress, cancelled)) return false;

  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  AppendBigEndian(header, static_cast<uint32_t>(size.width));
  AppendBigEndian(header, static_cast<uint32_t>(size.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB, deflate, filters per row, no interlace
  if (!WriteAll(stream, kSignature, sizeof kSignature, error) ||
      !WriteChunk(stream, "IHDR", header.data(), header.size(), error)) {
    return false;
  }
  for (const PngText& text : texts) {
    std::vector<uint8_t> chunk(text.keyword.begin(), text.keyword.end());
    chunk.push_back(0);
    chunk.insert(chunk.end(), text.text.begin(), text.text.end());
    if (!WriteChunk(stream, "tEXt", chunk.data(), chunk.size(), error)) return false;
  }
  // The zlib stream: its header (deflate, 32 KB window, default level), the
  // bands' deflate data in order, and the Adler-32 of all filtered bytes.
  static constexpr uint8_t kZlibHeader[] = {0x78, 0x9C};
  if (!WriteChunk(stream, "IDAT", kZlibHeader, sizeof kZlibHeader, error)) return false;
  uLong adler = adler32(0L, Z_NULL, 0);
  if (outOfMemory.load()) {
    error = "not enough memory to compress the picture";
    return false;
  }
  for (const Band& band : bands) {
    if (!band.ok) {
      error = "zlib could not compress the picture";
      return false;
    }
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredSize));
    if (!WriteChunk(stream, "IDAT", band.compressed.data(), band.compressed.size(), error)) return false;
  }
  std::vector<uint8_t> trailer;
  AppendBigEndian(trailer, static_cast<uint32_t>(adler));
  return WriteChunk(stream, "IDAT", trailer.data(), trailer.size(), error) &&
         WriteChunk(stream, "IEND", nullptr, 0, error);
}

bool WriteCounts(FILE* stream, const Counts& counts, ImageSize size, const ProgressListener& progress,
                 const std::atomic<bool>& cancelled, std::string& error) {
  error.clear();
  std::vector<uint8_t> bytes = {'T', 'C', 'N', 'T'};
  AppendLittleEndian(bytes, static_cast<uint32_t>(size.width));
  AppendLittleEndian(bytes, static_cast<uint32_t>(size.height));
  const auto started = std::chrono::steady_clock::now();
  auto reported = started;
  const auto tell = [&](int32_t rows, std::chrono::steady_clock::time_point now) {
    Progress done;
    done.done = rows;
    done.total = size.height;
    done.doneSeconds = std::chrono::duration<double>(now - started).count();
    progress(done);
  };
  // A row at a time, so that a big picture's counts are not held twice.
  for (int32_t row = 0; row < size.height; ++row) {
    if (cancelled.load()) return false;
    const int32_t* in = counts.data() + static_cast<size_t>(row) * static_cast<size_t>(size.width);
    for (int32_t column = 0; column < size.width; ++column) {
      AppendLittleEndian(bytes, static_cast<uint32_t>(in[column]));
    }
    if (!WriteAll(stream, bytes.data(), bytes.size(), error)) return false;
    bytes.clear();
    if (const auto now = std::chrono::steady_clock::now(); now - reported >= kProgressInterval) {
      tell(row + 1, now);
      reported = now;
    }
  }
  tell(size.height, std::chrono::steady_clock::now());
  return true;
}

bool ReadPngTexts(const std::string& path, std::vector<PngText>& texts, std::string& error) {
#if defined(_WIN32)
  FILE* file = _wfopen(host::Wide(path).c_str(), L"rb");
#else
  FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t signature[sizeof kSignature];
  bool png = std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
             std::memcmp(signature, kSignature, sizeof kSignature) == 0;
  texts.clear();
  // Chunk by chunk up to the image data, after which a render writes none.
  uint8_t head[8];
  while (png && std::fread(head, 1, sizeof head, file) == sizeof head) {
    const uint32_t length = uint32_t{head[0]} << 24 | uint32_t{head[1]} << 16 | uint32_t{head[2]} << 8 | head[3];
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IDAT" || type == "IEND") break;
    std::vector<char> data(length);
    uint8_t crc[4];
    png = std::fread(data.data(), 1, length, file) == length && std::fread(crc, 1, sizeof crc, file) == sizeof crc;
    if (png && type == "tEXt") {
      const auto separator = std::find(data.begin(), data.end(), '\0');
      png = separator != data.end();
      if (png) texts.push_back({std::string(data.begin(), separator), std::string(separator + 1, data.end())});
    }
  }
  std::fclose(file);
  if (!png) error = "it is no PNG file, or one cut short";
  return png;
}

}  // namespace tessellum::preview
