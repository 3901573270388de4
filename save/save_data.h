// The formats of save data and the working memory that builds and reads
// them. Scripts build items (one variable, one layer's image, or a
// group of variables) into the 1024 numbered buffers ("DNO" 1..1024), each
// item compressed with zlib, and write all filled buffers at once as the
// entries of a save file (".sd" in the save folder) or into one of the 500
// memory save slots. Entry 1024 of a file can hold all memory slots.
//
// The formats, all integers little-endian:
//
// Item: kind (u8: 0 variable, 1 layer, 2 group), 1 (u8), the variable
// number (16 bits; 0 for other kinds), S (u32, the bytes behind this
// 12-byte header), R (u32: for variables and layers the length of the raw
// bytes, which follow as one zlib stream; for a group the sum of its
// sub-items' R + 12, and the sub-items, each a variable item, follow).
//
// Raw variable: type (i32: 1 integer, 2 decimal, 3 string), D (i32: 0 for
// one element, else the dimension count), D sizes (i32), the value size
// (u32), then per element an i64, a double, or a u32 length and that many
// bytes.
//
// Raw layer: 1600 (u32), P = width x 4 x height (u32), the record's
// 1600-byte block (width i32 at 120, height i32 at 124), P bytes of BGRA
// pixels, rows top to bottom.
//
// Save file: "VTSD", 480 (u32), the entry count (u32), 1024 (u32), the
// offset table (u32 per entry n at byte 12 + 4n; 0 = none), then from byte
// 4112 the records in writing order: the entry number (u32) and the item.
// A memory slot holds the same image with entries 1..1022 only.
//
// Packed memory slots (buffer 1024, and entry 1024 of a file): an item
// header of kind 0 and variable 0 (S = the sum of 8 + stored size, R = the
// sum of 8 + slot size), then per slot 0..499 the slot size (u32), the
// stored size (u32) and, for a slot size above 0, the image as one zlib
// stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

inline constexpr uint8_t SAVE_MAGIC[4] = {'V', 'T', 'S', 'D'};
inline constexpr uint32_t SAVE_VERSION = 480;
inline constexpr uint32_t SAVE_TABLE_ENTRIES = 1024;
inline constexpr uint32_t SAVE_HEADER_SIZE = 16;
inline constexpr uint32_t SAVE_RECORDS_START = 4112;  // the header and the offset table
inline constexpr uint32_t SAVE_RECORD_OVERHEAD = 16;  // entry number and item header
inline constexpr const char* SAVE_FILE_EXTENSION = ".sd";
inline constexpr size_t MAX_SAVE_NAME_LENGTH = 32;

inline constexpr uint32_t ITEM_HEADER_SIZE = 12;
inline constexpr uint8_t ITEM_VARIABLE = 0;
inline constexpr uint8_t ITEM_LAYER = 1;
inline constexpr uint8_t ITEM_GROUP = 2;
inline constexpr uint32_t LAYER_BLOCK_SIZE = 1600;
inline constexpr uint32_t LAYER_RAW_HEADER = 8 + LAYER_BLOCK_SIZE;

// The byte offset of entry n's word in the offset table.
inline constexpr uint32_t TableOffsetOf(int32_t dno) { return 12 + 4 * static_cast<uint32_t>(dno); }

// ---- Working memory --------------------------------------------------------

// The block in which an item's raw bytes are put together before they are
// compressed; kept for the run.
std::vector<uint8_t>& SaveScratch();

// Compresses src into dst (room bytes) as one zlib stream at level 1 (made
// by libdeflate); the stream's length, or -1 when it does not fit or no
// compressor could be made.
int64_t DeflateSaveBytes(const uint8_t* src, size_t length, uint8_t* dst, size_t room);
// Room that DeflateSaveBytes always fits in for `length` bytes.
size_t DeflateRoom(size_t length);
// Inflates one zlib stream of src into exactly `expected` bytes at dst;
// false when the stream is damaged, ends short or holds more.
bool InflateSaveBytes(const uint8_t* src, size_t length, uint8_t* dst, size_t expected);
// The same with zlib in pieces, each put where the caller wants it (a
// stream that InflateSaveBytes cannot take whole): InflateBegin, then
// InflateNext for each piece (false when the stream is damaged or ends
// before `count` bytes), then InflateFinish (true when the stream ends
// exactly there, its checksum right).
bool InflateBegin(const uint8_t* src, size_t length);
bool InflateNext(uint8_t* dst, size_t count);
bool InflateFinish();
// False when `stored` bytes can never inflate to `raw` bytes (a zlib stream
// expands by at most about 1032 times): such sizes are refused unread.
bool RawSizeIsPossible(uint64_t stored, uint64_t raw);

// The most raw bytes one item may claim: more counts as lack of memory.
inline constexpr uint64_t MAX_ITEM_RAW_SIZE = uint64_t{1} << 30;
// The largest memory slot image (its size travels as a signed 32-bit value).
inline constexpr uint64_t MAX_SLOT_IMAGE_SIZE = 0x7FFFFFFF;

// Frees the working memory (the scratch block and the piecewise
// decompressor's state).
void ResetSaveData();

}  // namespace vt
