// Our writer of VCG pictures: the 56-byte header, then the BGRA pixels raw
// or as two zlib streams split at any byte of the pixel data (also inside a
// pixel). Switches damage what it writes, for tests and fuzz seeds.
//
//   VcgDescription d{.width = 3, .height = 2, .bgra = pixels};
//   d.compressed = true;
//   d.splitAt = 7;  // part 1 holds pixel bytes 0..6
//   std::vector<uint8_t> file = WriteVcg(d);
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace vt::tools {

enum class VcgDamage {
  NONE,
  BAD_MAGIC,            // "VCX" in place of "VCG"
  COMPRESSION_2,        // the compression field says 2
  PARTS_DO_NOT_ADD_UP,  // part 2's size after inflating one byte short
  DAMAGED_PART1,        // a byte inside part 1's stream flipped
  DAMAGED_PART2,
  TRUNCATED_PART2,  // part 2's stream cut (its stored size kept true)
  PART_PAST_END,    // part 2's stored size one byte beyond the file
  RAW_SHORT,        // raw pixels one byte short of the picture
};

struct VcgDescription {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;  // width * height * 4 bytes
  bool compressed = true;
  // Bytes of the pixel data in part 1; none: half, at a pixel's start.
  std::optional<size_t> splitAt;
  int level = 6;  // zlib level
  // The header's sizes when they differ from the picture's (only the header
  // is written then, with the pixels given).
  std::optional<int32_t> headerWidth;
  std::optional<int32_t> headerHeight;
  VcgDamage damage = VcgDamage::NONE;
};

std::vector<uint8_t> WriteVcg(const VcgDescription& vcg);

}  // namespace vt::tools
