#include "image_files.h"

#include <stb_image_write.h>

#include <vector>

namespace tessellum::preview {

namespace {

void AppendLittleEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void WriteToStream(void* context, void* data, int size) {
  std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(context));
}

}  // namespace

bool WritePng(FILE* stream, const Counts& counts, ImageSize size, const ColourMap& colours,
              int32_t maxIterations) {
  std::vector<uint8_t> pixels;
  pixels.reserve(counts.size() * 3);
  for (int32_t count : counts) {
    const Rgb colour = colours(count, maxIterations);
    pixels.push_back(colour.red);
    pixels.push_back(colour.green);
    pixels.push_back(colour.blue);
  }
  const int rowBytes = size.width * 3;
  return stbi_write_png_to_func(WriteToStream, stream, size.width, size.height, 3, pixels.data(), rowBytes) != 0 &&
         std::ferror(stream) == 0;
}

bool WriteCounts(FILE* stream, const Counts& counts, ImageSize size) {
  std::vector<uint8_t> bytes = {'T', 'C', 'N', 'T'};
  bytes.reserve(12 + counts.size() * 4);
  AppendLittleEndian(bytes, static_cast<uint32_t>(size.width));
  AppendLittleEndian(bytes, static_cast<uint32_t>(size.height));
  for (int32_t count : counts) AppendLittleEndian(bytes, static_cast<uint32_t>(count));
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace tessellum::preview
