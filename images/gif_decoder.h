// GIF pictures. The decoder reads the whole file through a bounded reader
// (zeros past the end), keeps one shared 256-entry colour table that each
// local table overwrites, decodes every image of the file into a GifFrame
// block of the layer's frame table (its header, the colour table as it
// stood, and its colour indices) and draws the first frame into the
// layer's picture, the size of the logical screen.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// One image of a GIF file. The block holds the header and colour table in
// its first GIF_FRAME_INDICES_AT bytes (cleared before use), then width x
// height colour indices, top row first, and 16 spare bytes.
struct GifFrame {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t disposal;          // of the last graphic control before the image
  int32_t transparent;       // 0 or 1, of that graphic control
  int32_t delay;             // 1/100 s, of that graphic control
  int32_t transparentIndex;  // of that graphic control
  int32_t loopCount;         // of the last application extension before it; 1 without one
  uint8_t palette[256 * 3];  // red, green, blue
};
inline constexpr size_t GIF_FRAME_INDICES_AT = 1024;
inline constexpr size_t GIF_FRAME_SPARE_BYTES = 16;
static_assert(sizeof(GifFrame) <= GIF_FRAME_INDICES_AT);

inline uint8_t* GifFrameIndices(GifFrame* frame) { return reinterpret_cast<uint8_t*>(frame) + GIF_FRAME_INDICES_AT; }

// Codes of the LZW tables: at most 4096; the "no prefix" mark lies above.
inline constexpr int LZW_TABLE_SIZE = 4096;
inline constexpr uint16_t LZW_NO_PREFIX = 4098;
// The most colour indices stored over all the frames of one file.
inline constexpr uint64_t GIF_MAX_INDEX_BYTES = uint64_t{256} << 20;

// Follows the prefix links from code while it lies above clearCode and
// inside the table, at most LZW_TABLE_SIZE links; returns the code reached
// (the first byte of the code's string when the table is sound).
uint16_t WalkLzwPrefix(const uint16_t* prefix, uint16_t code, uint16_t clearCode);

// The image decoder of GIF files: 0, or non-zero on failure (a screen
// above 8192 reports 100091 itself; the loader reports 100215 for every
// failure). Frames are stored up to the 8192nd and up to
// GIF_MAX_INDEX_BYTES of indices; a file without an image fails. The
// layer's frame table and picture change only when the decode succeeds.
int32_t DecodeGif(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
