// All that one PNG decode leaves behind (its return, the error reports, the
// layer's size, alpha flag and pixels), taken so that the decoder's fast way
// and its libpng way can be compared, and PNG files put together by hand
// (chunks with their CRCs, the image data in IDAT pieces of a chosen
// length). Header only: the PNG tests and the PNG fuzz entry both use it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/hash.h"
#include "common/zlib_streams.h"
#include "data/resources.h"
#include "images/png_decoder.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"

namespace vt::test {

struct PngDecodeOutcome {
  int32_t result = 0;
  std::vector<int32_t> codes;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t hasAlpha = 0;
  std::vector<uint8_t> pixels;
  bool fast = false;  // the picture came from the fast way

  // Alike but for the way taken.
  bool operator==(const PngDecodeOutcome& o) const {
    return result == o.result && codes == o.codes && width == o.width && height == o.height && hasAlpha == o.hasAlpha &&
           pixels == o.pixels;
  }
};

// Decodes file[0, size) into `layer` (given a known 1 x 1 picture first,
// which a failed decode keeps) through the libpng way alone or the usual
// way. The error reports are cleared before.
inline PngDecodeOutcome DecodePngOneWay(const uint8_t* file, size_t size, bool libpngOnly, LayerRecord* layer) {
  ResetErrorReporter();
  uint8_t* known = AllocImageBuffer(nullptr, 1, 1, "known");
  if (known != nullptr) std::memset(known, 0x5A, 4);
  SetLayerImage(layer, known, 1, 1, 1);
  AddHandoverFile("t", file, static_cast<uint32_t>(size));
  ResourceLocation location;
  location.source = SOURCE_HANDOVER;
  location.handoverIndex = 0;
  SetPngLibpngOnly(libpngOnly);
  PngDecodeOutcome o;
  o.result = DecodePng(&location, layer, "t");
  o.fast = PngDecodedFast();
  SetPngLibpngOnly(false);
  ResetResourceLocator();
  for (const ErrorReport& r : ErrorReports()) o.codes.push_back(r.code);
  o.width = layer->width;
  o.height = layer->height;
  o.hasAlpha = layer->hasAlpha;
  if (layer->pixels != nullptr)
    o.pixels.assign(layer->pixels, layer->pixels + static_cast<size_t>(o.width) * static_cast<size_t>(o.height) * 4);
  return o;
}

inline void PutBig32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk: length, type, data and the CRC of type and data.
inline std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c;
  PutBig32(&c, static_cast<uint32_t>(data.size()));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  PutBig32(&c, ComputeCrc32(c.data() + 4, data.size() + 4));
  return c;
}

// IHDR's data: 8 bits, the colour type, no interlacing.
inline std::vector<uint8_t> PngHeader(int32_t width, int32_t height, uint8_t colourType) {
  std::vector<uint8_t> h;
  PutBig32(&h, static_cast<uint32_t>(width));
  PutBig32(&h, static_cast<uint32_t>(height));
  h.insert(h.end(), {8, colourType, 0, 0, 0});
  return h;
}

// The signature, IHDR, the side chunks, the stream in IDAT chunks of at
// most `piece` bytes (at least 1), and IEND when `end`.
inline std::vector<uint8_t> HandMadePng(const std::vector<uint8_t>& header,
                                        const std::vector<std::vector<uint8_t>>& side,
                                        const std::vector<uint8_t>& stream, size_t piece = 100, bool end = true) {
  static constexpr uint8_t SIGNATURE[] = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> f(std::begin(SIGNATURE), std::end(SIGNATURE));
  const auto add = [&](const std::vector<uint8_t>& c) { f.insert(f.end(), c.begin(), c.end()); };
  add(PngChunk("IHDR", header));
  for (const auto& c : side) add(c);
  piece = std::max<size_t>(piece, 1);
  for (size_t at = 0; at < stream.size(); at += piece)
    add(PngChunk("IDAT",
                 std::vector<uint8_t>(stream.begin() + static_cast<ptrdiff_t>(at),
                                      stream.begin() + static_cast<ptrdiff_t>(std::min(stream.size(), at + piece)))));
  if (end) add(PngChunk("IEND", {}));
  return f;
}

// The zlib stream of raw at `level`.
inline std::vector<uint8_t> ZlibStreamOf(const std::vector<uint8_t>& raw, int level = 6) {
  std::vector<uint8_t> z(ZlibStreamBound(raw.size()));
  z.resize(DeflateZlibStream(raw.data(), raw.size(), z.data(), z.size(), level));
  return z;
}

}  // namespace vt::test
