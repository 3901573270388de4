// Decodes the bytes as a GIF file. Seeds from our GIF writer: global and
// local colour tables, interlacing, several frames, transparency, every
// extension with several sub-blocks, and a deferred clear.
#include <string>
#include <vector>

#include "fuzz/image_support.h"
#include "images/gif_decoder.h"
#include "tools/gif_writer.h"

namespace {

// Gives width * height indices, each below `below`; for example, i = 13 gives (91 + 1) % 16 = 12.
std::vector<uint8_t> Indices(int32_t width, int32_t height, unsigned below) {
  std::vector<uint8_t> out;
  for (int32_t i = 0; i < width * height; ++i) out.push_back(static_cast<uint8_t>((i * 7 + i / 13) % below));
  return out;
}

// Each entry holds i * 3, i * 5 and i * 7, wrapped modulo 256, so the 256-entry table repeats
// values.
vt::tools::GifColourTable Table(size_t entries) {
  vt::tools::GifColourTable t;
  for (size_t i = 0; i < entries; ++i)
    t.push_back({static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i * 7)});
  return t;
}

void WriteSeeds(const std::string& folder) {
  using namespace vt::tools;
  GifDescription d;
  d.screenWidth = 12;
  d.screenHeight = 9;
  d.globalTable = Table(16);
  // A single full-screen image whose indices, all below 16, fit the 16-entry global table.
  d.blocks = {GifImage(0, 0, 12, 9, Indices(12, 9, 16))};
  fuzz::WriteSeed(folder, "plain", WriteGif(d));
  // The same description is written a second time with its one image interlaced.
  d.blocks[0].interlaced = true;
  fuzz::WriteSeed(folder, "interlaced", WriteGif(d));
  // This 5x4 image at (3, 2) ends at (7, 5), inside the 12x9 screen, and its indices below 4 match
  // its 4-entry local table.
  GifBlock local = GifImage(3, 2, 5, 4, Indices(5, 4, 4));
  local.localTable = Table(4);
  // The comment, loop count, graphic control and plain text extensions are placed between three
  // images.
  d.blocks = {GifComment({"one", "two"}),
              GifLoopCount(3),
              GifGraphicControl(2, true, 10, 1),
              GifImage(0, 0, 12, 9, Indices(12, 9, 16)),
              GifPlainText({"text"}),
              local,
              GifGraphicControl(1, false, 5, 0),
              GifImage(10, 7, 4, 4, Indices(4, 4, 16))};
  fuzz::WriteSeed(folder, "frames-and-extensions", WriteGif(d));
  GifDescription big;
  big.screenWidth = 64;
  big.screenHeight = 64;
  big.globalTable = Table(256);
  // A 64x64 image with a 256-entry table, written with the deferred clear option set.
  big.deferredClear = true;
  big.blocks = {GifImage(0, 0, 64, 64, Indices(64, 64, 256))};
  fuzz::WriteSeed(folder, "deferred-clear", WriteGif(big));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DecodeFromMemory(vt::DecodeGif, data, size);
  return 0;
}
