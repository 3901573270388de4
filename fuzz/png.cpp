// Decodes the bytes as a PNG file both ways, through libpng alone and the
// usual way (the common files the fast way), and aborts when the two leave
// anything different. The bytes also make a second file that passes every
// check, so that mutations reach the fast way's unfiltering past the
// checksums: the first three bytes choose the size, the colour type (RGB or
// RGBA) and the length of the IDAT pieces, the rest is the raw image data
// (filter bytes, taken modulo 5 but for 255, and samples; cut or padded with
// zeros to the picture's), deflated. Seeds from our PNG writer: every
// colour type and bit depth, palette transparency, interlacing and gamma.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/zlib_streams.h"
#include "fuzz/fuzz_support.h"
#include "layers/layer_record.h"
#include "script/object_tree.h"
#include "tests/support/png_outcome.h"
#include "tools/image_writer.h"

namespace {

std::vector<uint8_t> Seed(int colourType, int bitDepth, bool interlaced, int32_t width, int32_t height) {
  vt::tools::PngDescription d;
  d.width = width;
  d.height = height;
  d.colourType = colourType;
  d.bitDepth = bitDepth;
  d.interlaced = interlaced;
  const size_t count = static_cast<size_t>(width * height * vt::tools::PngChannels(colourType));
  const uint32_t top = colourType == vt::tools::PNG_PALETTE ? 4 : (1u << bitDepth) - 1;
  for (size_t i = 0; i < count; ++i) d.samples.push_back(static_cast<uint16_t>((i * 37 + i / 5) % (top + 1)));
  if (colourType == vt::tools::PNG_PALETTE) {
    d.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}, {200, 100, 0}};
    d.paletteAlpha = {0, 128};
  }
  return vt::tools::WritePng(d);
}

void WriteSeeds(const std::string& folder) {
  using namespace vt::tools;
  fuzz::WriteSeed(folder, "palette-trns", Seed(PNG_PALETTE, 8, false, 7, 5));
  fuzz::WriteSeed(folder, "palette-4", Seed(PNG_PALETTE, 4, true, 9, 9));
  for (int depth : {1, 2, 4, 8, 16})
    fuzz::WriteSeed(folder, "grey-" + std::to_string(depth), Seed(PNG_GREY, depth, depth == 2, 11, 6));
  fuzz::WriteSeed(folder, "grey-alpha-16", Seed(PNG_GREY_ALPHA, 16, false, 5, 5));
  fuzz::WriteSeed(folder, "rgb-8", Seed(PNG_RGB, 8, false, 8, 8));
  fuzz::WriteSeed(folder, "rgba-16", Seed(PNG_RGBA, 16, false, 6, 4));
  fuzz::WriteSeed(folder, "rgba-interlaced", Seed(PNG_RGBA, 8, true, 13, 11));
  PngDescription gamma;
  gamma.width = 4;
  gamma.height = 2;
  gamma.colourType = PNG_GREY;
  gamma.samples = {0, 60, 120, 180, 200, 220, 240, 255};
  gamma.gamma = 1.0;
  fuzz::WriteSeed(folder, "gamma", WritePng(gamma));
  fuzz::WriteSeed(folder, "rgb-8-wide", Seed(PNG_RGB, 8, false, 40, 3));
  fuzz::WriteSeed(folder, "rgba-8", Seed(PNG_RGBA, 8, false, 9, 7));
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

// Whether zlib refuses the file's image data (its IDAT pieces together) as
// a stream of `raw` bytes. libdeflate takes a few streams that zlib refuses
// and no encoder writes (length codes 286 and 287, more than 286 length or
// 30 distance codes): there the fast way shows a picture where libpng
// reports damage, a known difference rather than a fault.
bool ZlibRefusesImageData(const uint8_t* data, size_t size, size_t raw) {
  std::vector<uint8_t> stream;
  for (size_t at = 8; at + 12 <= size;) {
    const size_t length = vt::ReadBe32(data + at);
    if (length > size - at - 12) break;
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) stream.insert(stream.end(), data + at + 8, data + at + 8 + length);
    at += 12 + length;
  }
  std::vector<uint8_t> out(raw + 1);
  size_t made = out.size();
  return vt::InflateZlibStreamWithZlib(out.data(), &made, stream.data(), stream.size()) != Z_OK || made != raw;
}

void DecodeBothWays(const uint8_t* data, size_t size) {
  static vt::ObjectNode node{};
  static vt::LayerRecord* layer = vt::AttachNewLayerRecord(&node);
  if (layer == nullptr || size > UINT32_MAX) return;
  const vt::test::PngDecodeOutcome library = vt::test::DecodePngOneWay(data, size, true, layer);
  fuzz::ResetBetweenRuns();
  const vt::test::PngDecodeOutcome usual = vt::test::DecodePngOneWay(data, size, false, layer);
  fuzz::ResetBetweenRuns();
  if (usual == library) return;
  const size_t raw =
      static_cast<size_t>(usual.height) * (1 + static_cast<size_t>(usual.width) * (usual.hasAlpha ? 4 : 3));
  if (usual.fast && library.result != 0 && ZlibRefusesImageData(data, size, raw)) return;
  abort();
}

std::vector<uint8_t> FileOfRawData(const uint8_t* data, size_t size) {
  if (size < 3) return {};
  const int32_t width = 1 + data[0] % 48;
  const int32_t height = 1 + data[1] % 16;
  const bool alpha = (data[2] & 1) != 0;
  const size_t piece = 1 + static_cast<size_t>(data[2] >> 1) * 8;
  std::vector<uint8_t> raw(data + 3, data + size);
  const size_t rowBytes = 1 + static_cast<size_t>(width) * (alpha ? 4 : 3);
  raw.resize(static_cast<size_t>(height) * rowBytes, 0);
  // Filter bytes 0..4, but for 255 kept as a fault.
  for (size_t at = 0; at < raw.size(); at += rowBytes)
    if (raw[at] != 0xFF) raw[at] %= 5;
  return vt::test::HandMadePng(vt::test::PngHeader(width, height, alpha ? 6 : 2), {}, vt::test::ZlibStreamOf(raw, 1),
                               piece);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeBothWays(data, size);
  const std::vector<uint8_t> made = FileOfRawData(data, size);
  if (!made.empty()) DecodeBothWays(made.data(), made.size());
  return 0;
}
