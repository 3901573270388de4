// PNG pictures through libpng, fed from the file's bytes in memory. The
// decoder asks the library for 8-bit blue, green, red, alpha rows whatever
// the colour type and bit depth (palettes and low grey depths expanded,
// 16 bits cut to their high byte, grey spread to colour, alpha 255 where the
// file has none, the file's gamma corrected for a 2.2 screen) and reads
// them straight into the picture's buffer; the common files take a faster
// way to the same pixels (images/png_fast.h).
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// No file being read; the fast way on.
void ResetPngDecoder();

// Every file through libpng (true), or the common files (8-bit RGB and RGBA,
// not interlaced, nothing that changes their pixels) the fast way, which
// inflates the image data at once and gives the same results (false, the
// default). For tests and benchmarks.
void SetPngLibpngOnly(bool libpngOnly);
// Whether the last DecodePng's picture came from the fast way.
bool PngDecodedFast();

// The image decoder of PNG files: 0, or 1 after a reported failure (100200
// for a file the library cannot read, 100091 for a side above 8192, the
// buffer's own reports).
int32_t DecodePng(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
