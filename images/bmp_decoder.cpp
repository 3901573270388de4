/*
 * Decodes a BMP file, already read into memory, into a layer's 32-bit pixel buffer. DecodeBmp
 * reads the located file, passes its bytes to Decode, frees them whatever the outcome, and on
 * success hands the new buffer to SetLayerImage. Decode checks the magic, sizes and depth, and
 * checks that the colour table and every row lie inside the file before it allocates, so
 * ConvertRows copies with no bounds checks of its own.
 */
#include "images/bmp_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/errors.h"
#include "data/resources.h"
#include "layers/layer_image.h"

namespace vt {

namespace {

constexpr size_t HEADERS_SIZE = 54;  // file header and information header
constexpr size_t DATA_OFFSET_AT = 10;
constexpr size_t WIDTH_AT = 18;
constexpr size_t HEIGHT_AT = 22;
constexpr size_t DEPTH_AT = 28;
constexpr size_t COMPRESSION_AT = 30;
constexpr size_t COLOURS_USED_AT = 46;
constexpr size_t COLOUR_TABLE_AT = 54;
constexpr uint32_t OPAQUE = 0xFF000000;

// Bytes of one stored row.
uint64_t RowLength(int32_t width, int depth) {
  const auto w = static_cast<uint64_t>(width);
  // The width is widened first, so w * 3 cannot overflow. Rows pad to 4 bytes: width 5 at 24 bits
  // is 15 bytes, (15 + 3) / 4 * 4 = 16; width 33 at 1 bit is (33 + 31) / 32 * 4 = 8. The default
  // serves depth 32, already a multiple of 4.
  switch (depth) {
    case 1:
      return (w + 31) / 32 * 4;
    case 4:
      return (w + 7) / 8 * 4;
    case 8:
      return (w + 3) / 4 * 4;
    case 24:
      return (w * 3 + 3) / 4 * 4;
    default:
      return w * 4;
  }
}

// The picture from a checked file: every row lies inside it.
void ConvertRows(const uint8_t* file, uint32_t dataOffset, int32_t width, int32_t height, int depth,
                 const uint32_t* table, uint8_t* pixels) {
  const uint64_t rowLength = RowLength(width, depth);
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* in = file + dataOffset + static_cast<uint64_t>(i) * rowLength;
    // Stored row i fills buffer row height - 1 - i, so the file's first (bottom) row ends up last.
    uint8_t* out = pixels + static_cast<size_t>(height - 1 - i) * static_cast<size_t>(width) * 4;
    switch (depth) {
      case 1:
      case 4:
      case 8: {
        const int perByte = 8 / depth;
        const unsigned mask = (1u << depth) - 1;
        for (int32_t x = 0; x < width; ++x) {
          // Indices are packed from the high bits down: at depth 4, x = 3 gives perByte 2 and
          // shift 8 - 4 * 2 = 0, the low nibble of in[1].
          const int shift = 8 - depth * (x % perByte + 1);
          const unsigned index = (in[x / perByte] >> shift) & mask;
          std::memcpy(out + 4 * x, &table[index], 4);
        }
        break;
      }
      case 24:
        for (int32_t x = 0; x < width; ++x) {
          // Stored bytes are copied in order into the first three output bytes, with alpha forced
          // to 255.
          out[4 * x] = in[3 * x];
          out[4 * x + 1] = in[3 * x + 1];
          out[4 * x + 2] = in[3 * x + 2];
          out[4 * x + 3] = 255;
        }
        break;
      default:
        // 32-bit rows are copied as they are, stored alpha included.
        std::memcpy(out, in, static_cast<size_t>(width) * 4);
        break;
    }
  }
}

// Checks the headers and decodes: 0 with *pixels set, or the error code to
// report.
int32_t Decode(const uint8_t* file, uint64_t size, const char* displayName, uint8_t** pixels, int32_t* width,
               int32_t* height, uint8_t* hasAlpha) {
  if (size < 2 || file[0] != 'B' || file[1] != 'M') return ERROR_BMP_MAGIC;
  if (size < HEADERS_SIZE) return ERROR_BMP_LAYOUT;
  const uint32_t dataOffset = ReadLe32(file + DATA_OFFSET_AT);
  if (dataOffset <= 10) return ERROR_BMP_LAYOUT;
  const auto w = static_cast<int32_t>(ReadLe32(file + WIDTH_AT));
  const auto h = static_cast<int32_t>(ReadLe32(file + HEIGHT_AT));
  // The fields are read as signed, so a width of 2^31 or more turns negative and fails w < 1. A
  // negative height passes this check and reaches the top-down refusal.
  if (w < 1 || w > IMAGE_MAX_SIDE || h == 0 || h > IMAGE_MAX_SIDE) return ERROR_IMAGE_TOO_LARGE;
  if (h < 0) return ERROR_BMP_TOP_DOWN;
  const int depth = ReadLe16(file + DEPTH_AT);
  const uint32_t compression = ReadLe32(file + COMPRESSION_AT);
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return ERROR_BMP_FORMAT;
  // A 1-bit bitmap is read as stored whatever its compression field says.
  if ((depth == 4 || depth == 8) && compression != 0) return ERROR_BMP_FORMAT;

  // The colour table: the first n of the file's entries OR-ed into opaque
  // black, n the colours used (all when 0), at most the table's size.
  uint32_t table[256];
  std::fill(std::begin(table), std::end(table), OPAQUE);
  if (depth <= 8) {
    const uint32_t entries = 1u << depth;
    uint32_t used = ReadLe32(file + COLOURS_USED_AT);
    // With depth 8 there are 256 entries, so used 300 becomes 256 and the table needs bytes
    // 54..1077 of the file.
    if (used == 0 || used > entries) used = entries;
    if (COLOUR_TABLE_AT + uint64_t{4} * used > size) return ERROR_BMP_LAYOUT;
    // Entries past used stay opaque black, so an index beyond used draws black.
    for (uint32_t k = 0; k < used; ++k) table[k] |= ReadLe32(file + COLOUR_TABLE_AT + 4 * k);
  }
  // Worked in 64 bits so the sum cannot wrap: width 5, depth 24, height 4 and offset 54 need 54 +
  // 16 * 4 = 118 bytes.
  if (uint64_t{dataOffset} + RowLength(w, depth) * static_cast<uint64_t>(h) > size) return ERROR_BMP_LAYOUT;

  uint8_t* buffer = AllocImageBuffer(nullptr, w, h, displayName);
  // -1 is not positive, so DecodeBmp does not report it a second time.
  if (buffer == nullptr) return -1;  // reported
  ConvertRows(file, dataOffset, w, h, depth, table, buffer);
  *pixels = buffer;
  *width = w;
  *height = h;
  *hasAlpha = depth == 32 ? 1 : 0;
  return 0;
}

}  // namespace

int32_t DecodeBmp(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  if (ReadLocatedFile(location, displayName) != 0) return -1;
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t hasAlpha = 0;
  const int32_t code = Decode(location->data, location->size, displayName, &pixels, &width, &height, &hasAlpha);
  // The file's bytes are freed on every path once Decode has returned.
  std::free(location->data);
  location->data = nullptr;
  if (code != 0) {
    if (code > 0) ReportErrorFormat(code, 1, displayName);
    return -1;
  }
  SetLayerImage(layer, pixels, width, height, hasAlpha);
  return 0;
}

}  // namespace vt
