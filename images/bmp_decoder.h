// Windows bitmaps: the 14-byte file header and the 40-byte information
// header, a colour table at byte 54 and rows stored bottom row first, each
// padded to a multiple of 4 bytes. Depths 1, 4 and 8 (through the colour
// table, whose entries are opaque), 24 and 32 (alpha as stored) are
// decoded; run-length data, other depths and top-down bitmaps are refused.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// The image decoder of BMP files: 0, or -1 after its report: 100070 no
// "BM"; 100080 a data offset of 10 or less, or a colour table or rows
// outside the file; 100090 a depth other than 1, 4, 8, 24 and 32, or a
// compressed 4- or 8-bit bitmap; 100091 a width outside 1..8192, a height
// of 0 or above 8192; 100092 a negative height (rows top down).
int32_t DecodeBmp(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
