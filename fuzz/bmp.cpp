// Decodes the bytes as a Windows bitmap. Seeds from our bitmap writer:
// every depth with odd widths, a short colour table, a compressed 1-bit
// bitmap.
#include <string>
#include <vector>

#include "fuzz/image_support.h"
#include "images/bmp_decoder.h"
#include "tools/bmp_writer.h"

namespace {

// Builds a bitmap three rows high; for depths up to 8 the colour table holds coloursUsed entries,
// or 2^depth when coloursUsed is 0, and each pixel is one index byte.
std::vector<uint8_t> Seed(int depth, int32_t width, uint32_t coloursUsed, uint32_t compression) {
  vt::tools::BmpDescription d;
  d.width = width;
  d.height = 3;
  d.depth = depth;
  d.coloursUsed = coloursUsed;
  d.compression = compression;
  // One entry per pixel; Seed(8, 5, 7, 0) gives 15 index bytes, 0 to 14, against a 7-entry table,
  // so indices 7 to 14 point past the table.
  const size_t count = static_cast<size_t>(width) * 3;
  if (depth <= 8) {
    const uint32_t entries = coloursUsed != 0 ? coloursUsed : 1u << depth;
    for (uint32_t k = 0; k < entries; ++k) d.colourTable.push_back(k * 0x010203u);
    // Reducing modulo 2^depth keeps each index within the bits of its depth: at 1 bit, 0, 1, 0, 1
    // and so on.
    for (size_t i = 0; i < count; ++i) d.pixels.push_back(static_cast<uint8_t>(i % (1u << depth)));
  } else {
    // Depths above 8 get four bytes per pixel; i * 29 wraps modulo 256, so neighbouring channels
    // differ.
    for (size_t i = 0; i < count * 4; ++i) d.pixels.push_back(static_cast<uint8_t>(i * 29));
  }
  return vt::tools::WriteBmp(d);
}

void WriteSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "1bit", Seed(1, 5, 0, 0));
  // The only compressed seed, with width 9 so that a row ends partway through a byte.
  fuzz::WriteSeed(folder, "1bit-compressed", Seed(1, 9, 0, 1));
  fuzz::WriteSeed(folder, "4bit", Seed(4, 3, 0, 0));
  fuzz::WriteSeed(folder, "8bit-short-table", Seed(8, 5, 7, 0));
  fuzz::WriteSeed(folder, "24bit", Seed(24, 3, 0, 0));
  fuzz::WriteSeed(folder, "32bit", Seed(32, 2, 0, 0));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Seeds are written only into empty corpus folders named on the command line.
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DecodeFromMemory(vt::DecodeBmp, data, size);
  return 0;
}
