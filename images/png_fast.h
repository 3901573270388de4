// The fast decode of the common PNG files: 8-bit RGB and RGBA, not
// interlaced, with nothing that asks libpng for more than the byte order and
// the filler. The chunks are walked in the file's bytes, the image data is
// inflated at once into the tail of the picture's own buffer and unfiltered
// from there straight into B, G, R, A rows at its front. Any other file, and
// anything unusual in one (a fault, a chunk that changes the pixels, a
// stream not exactly the picture's size), is declined: libpng then reads the
// file and gives its own result, so that the two ways never differ.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

enum class PngFastOutcome : uint8_t { DONE, DECLINED, NO_BUFFER };

struct PngFastPicture {
  PngFastOutcome outcome;
  uint8_t* pixels;  // DONE: from AllocImageBuffer
  int32_t width;
  int32_t height;
  uint8_t hasAlpha;
};

// Decodes file[0, size) when it is such a file. The image data's pieces are
// moved together inside the file's bytes while they are inflated, and put
// back when the file is declined. NO_BUFFER: AllocImageBuffer failed and
// reported.
PngFastPicture DecodePngFast(uint8_t* file, size_t size, const char* displayName);

// Unfilters `height` rows of image data (a filter byte 0..4, then `width`
// pixels of R, G, B or R, G, B, A bytes as bytesPerPixel is 3 or 4) into
// B, G, R, A pixels (A 255 for 3 bytes), with vector instructions where the
// processor has them. The data may lie inside the output's own buffer
// (ImageBufferSize bytes) when it ends where that buffer ends: every row is
// read before the bytes it turns into are written.
void UnfilterPngRows(const uint8_t* data, int32_t width, int32_t height, int bytesPerPixel, uint8_t* bgra);
// The same one byte at a time, as the format defines it.
void UnfilterPngRowsPlainly(const uint8_t* data, int32_t width, int32_t height, int bytesPerPixel, uint8_t* bgra);

}  // namespace vt
