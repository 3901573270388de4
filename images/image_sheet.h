// Image sheets: one file of numbered pictures (frames), each a JPEG colour
// stream with an optional greyscale JPEG stream for its alpha channel. A
// sheet is loaded into a layer once; a script then shows any frame in that
// layer by number, which decodes only that frame into the layer's picture.
// The sheet belongs to the layer's record (ImageSheet, layers/layer_record.h).
// Three script commands serve it (images/commands/image_sheet_commands.h).
//
// The file (little-endian): bytes 8 the frame count n, 12 the alpha flag
// (0 no alpha streams; else every frame has one, and 1 also turns the
// layer's per-pixel alpha on), 16, 20, 24 three values the scripts read
// back, then from byte 32 the n colour-stream offsets, the n colour-stream
// sizes and the n alpha-stream sizes. A frame's alpha stream follows its
// colour stream. Every stream byte j is stored XOR-ed with 16 + j mod 16.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct ObjectNode;

// The header's fields.
inline constexpr size_t SHEET_COUNT_AT = 8;
inline constexpr size_t SHEET_ALPHA_FLAG_AT = 12;
inline constexpr size_t SHEET_INFO_AT = 16;  // three values
inline constexpr size_t SHEET_TABLES_AT = 32;
// The byte every stream byte j is XOR-ed with.
inline uint8_t SheetScrambleByte(size_t j) { return static_cast<uint8_t>(16 + (j & 15)); }

// Loads the sheet file name (found exactly, in the locator's order) into
// the node's layer, replacing its sheet; the picture stays until a frame is
// selected. 0, or -1 after the reports: 104060 and 104010 for a missing
// file, 104010 for one that cannot be read or whose tables do not fit it,
// 901040 for a pack that fails, 100010 without memory for the record.
// Frames whose streams pass the end of the file are kept scrambled and are
// never decoded.
int32_t LoadImageSheet(ObjectNode* node, const char* name);

// Shows frame k (held to 0..count - 1) of the node's sheet in its layer;
// nothing without a sheet or frames. A damaged stream gives the frame up
// and leaves the picture as far as it was written (a frame of another size
// is decoded into a new picture, which the layer takes only when whole).
void SelectSheetFrame(ObjectNode* node, int64_t frame);

// Decode one stream into the node's layer; see SelectSheetFrame. An alpha
// stream of another size than the picture or of more than one component is
// ignored.
void DecodeSheetColorFrame(const uint8_t* stream, uint32_t size, ObjectNode* node);
void DecodeSheetAlphaFrame(const uint8_t* stream, uint32_t size, ObjectNode* node);

// A buffer for a frame's picture, without a name (a failure reports
// 104030). Heights are limited like widths: above 8192 the oversize box and
// 100010.
uint8_t* AllocSheetFrameBuffer(uint8_t* oldBuffer, int32_t width, int32_t height);

// The sheet decoder's library object is made at the first frame and kept;
// this destroys it.
void ResetImageSheets();

}  // namespace vt
