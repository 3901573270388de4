// PNG pictures through libpng, fed from the file's bytes in memory. The
// decoder asks the library for 8-bit blue, green, red, alpha rows whatever
// the colour type and bit depth (palettes and low grey depths expanded,
// 16 bits cut to their high byte, grey spread to colour, alpha 255 where the
// file has none, the file's gamma corrected for a 2.2 screen) and reads
// them straight into the picture's buffer.
#pragma once
#include <cstddef>
#include <cstdint>

struct png_struct_def;

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// The bytes being decoded and the running read offset. One PNG decode runs
// at a time, on the frame thread.
struct PngReadState {
  const uint8_t* data;
  size_t size;
  size_t offset;
};
extern PngReadState g_pngReadState;
// No file being read.
void ResetPngDecoder();

// The image decoder of PNG files: 0, or 1 after a reported failure (100200
// for a file the library cannot read, 100091 for a side above 8192, the
// buffer's own reports).
int32_t DecodePng(ResourceLocation* location, LayerRecord* layer, const char* displayName);

// libpng's read function: count bytes at the running offset into
// destination. A read past the end of the file is the library's error.
void PngReadFromMemory(png_struct_def* png, uint8_t* destination, size_t count);

}  // namespace vt
