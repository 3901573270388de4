// VCG pictures, the engine's own format: a 56-byte header, then the BGRA
// pixels of an image buffer either raw or as two zlib streams that give the
// first and the second part of the pixel bytes. With two or more worker
// threads the two streams inflate at the same time on workers 0 and 1 (job
// JOB_INFLATE_HALF); with fewer, one after the other on the frame thread.
// Either way they inflate straight into the new picture. Every VCG picture
// is drawn with its alpha channel.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// The header, little-endian fields at these offsets.
inline constexpr size_t VCG_HEADER_SIZE = 56;
inline constexpr size_t VCG_WIDTH_AT = 4;
inline constexpr size_t VCG_HEIGHT_AT = 8;
inline constexpr size_t VCG_COMPRESSION_AT = 16;
inline constexpr size_t VCG_PART1_SIZE_AT = 32;    // bytes after inflating
inline constexpr size_t VCG_PART1_STORED_AT = 36;  // bytes in the file
inline constexpr size_t VCG_PART2_SIZE_AT = 48;
inline constexpr size_t VCG_PART2_STORED_AT = 52;
inline constexpr char VCG_MAGIC[4] = {'V', 'C', 'G', '\0'};
inline constexpr uint32_t VCG_RAW = 0;
inline constexpr uint32_t VCG_ZLIB = 1;

// One part of a compressed picture: its stream in the file image and where
// its bytes go in the picture.
struct VcgPart {
  const uint8_t* stream;
  size_t storedSize;
  uint8_t* destination;
  size_t size;  // bytes after inflating
};

// Inflates one part: zlib's status (Z_OK only when the stream gives exactly
// the part's size; a stream that ends short or runs over is Z_DATA_ERROR
// or Z_BUF_ERROR).
int InflateVcgPart(const VcgPart& part);

// The image decoder of VCG files: 0, or -1 after its own message or report.
// A side outside 1..8192 reports 100091. A file whose header is not sound
// otherwise (too short, another compression, raw pixels or parts outside
// the file, parts that do not fill the picture) shows "File Check Error."
// and fails;
// a part that does not inflate to its size shows "Uncompress Status Error
// 1." or "... 2." for the first such part. A wrong magic alone only shows
// the check box; the picture still loads.
int32_t DecodeVcg(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
