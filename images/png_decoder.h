// PNG pictures through libpng, fed from the file's bytes in memory. The
// decoder asks the library for 8-bit blue, green, red, alpha rows whatever
// the colour type and bit depth (palettes and low grey depths expanded,
// 16 bits cut to their high byte, grey spread to colour, alpha 255 where the
// file has none, the file's gamma corrected for a 2.2 screen) and reads
// them straight into the picture's buffer.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// No file being read.
void ResetPngDecoder();

// The image decoder of PNG files: 0, or 1 after a reported failure (100200
// for a file the library cannot read, 100091 for a side above 8192, the
// buffer's own reports).
int32_t DecodePng(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
