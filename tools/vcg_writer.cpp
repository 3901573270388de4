/*
 * Builds a VCG picture file in memory. It writes the header's magic, sizes and compression field,
 * then either appends the BGRA bytes raw or deflates them as two zlib streams whose sizes go into
 * the header. A damage switch alters one header value or stream after it is made, so a decoder's
 * rejection paths can be exercised.
 */
#include "tools/vcg_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "images/vcg_decoder.h"

namespace vt::tools {

namespace {

// compressBound gives the worst-case length, so one compress2 call fits; the vector is then shrunk
// to the real length. With empty input a one-byte dummy pointer is passed in place of the data
// pointer, and any zlib failure aborts the process.
std::vector<uint8_t> Deflate(const uint8_t* data, size_t size, int level) {
  uLongf length = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> out(length);
  uint8_t none = 0;
  if (compress2(out.data(), &length, size > 0 ? data : &none, static_cast<uLong>(size), level) != Z_OK) std::abort();
  out.resize(length);
  return out;
}

}  // namespace

std::vector<uint8_t> WriteVcg(const VcgDescription& vcg) {
  const size_t pictureBytes = vcg.bgra.size();
  std::vector<uint8_t> file(VCG_HEADER_SIZE, 0);
  std::memcpy(file.data(), VCG_MAGIC, sizeof VCG_MAGIC);
  if (vcg.damage == VcgDamage::BAD_MAGIC) file[2] = 'X';
  WriteLe32(&file[VCG_WIDTH_AT], static_cast<uint32_t>(vcg.headerWidth.value_or(vcg.width)));
  WriteLe32(&file[VCG_HEIGHT_AT], static_cast<uint32_t>(vcg.headerHeight.value_or(vcg.height)));
  uint32_t compression = vcg.compressed ? VCG_ZLIB : VCG_RAW;
  if (vcg.damage == VcgDamage::COMPRESSION_2) compression = 2;
  WriteLe32(&file[VCG_COMPRESSION_AT], compression);
  if (!vcg.compressed) {
    file.resize(VCG_HEADER_SIZE + pictureBytes);
    if (pictureBytes > 0) std::memcpy(&file[VCG_HEADER_SIZE], vcg.bgra.data(), pictureBytes);
    if (vcg.damage == VcgDamage::RAW_SHORT && pictureBytes > 0) file.pop_back();
    return file;
  }
  // The default is half the bytes, rounded down to a multiple of 4 so part 2 starts on a pixel: 24
  // bytes give 12, and 20 give 8. A larger splitAt is clamped to the data size.
  const size_t split = std::min(vcg.splitAt.value_or(pictureBytes / 8 * 4), pictureBytes);
  std::vector<uint8_t> part1 = Deflate(vcg.bgra.data(), split, vcg.level);
  std::vector<uint8_t> part2 = Deflate(vcg.bgra.data() + split, pictureBytes - split, vcg.level);
  uint32_t stored2 = static_cast<uint32_t>(part2.size());
  uint32_t size2 = static_cast<uint32_t>(pictureBytes - split);
  // TRUNCATED_PART2 recomputes stored2 so only the stream's content is wrong, while PART_PAST_END
  // changes just the header value.
  switch (vcg.damage) {
    case VcgDamage::PARTS_DO_NOT_ADD_UP:
      --size2;
      break;
    case VcgDamage::DAMAGED_PART1:
      part1[part1.size() / 2] ^= 0x55;
      part1[part1.size() - 1] ^= 0x55;  // the check sum too, so no stream passes by luck
      break;
    case VcgDamage::DAMAGED_PART2:
      part2[part2.size() / 2] ^= 0x55;
      part2[part2.size() - 1] ^= 0x55;
      break;
    case VcgDamage::TRUNCATED_PART2:
      part2.resize(part2.size() / 2);
      stored2 = static_cast<uint32_t>(part2.size());
      break;
    case VcgDamage::PART_PAST_END:
      ++stored2;
      break;
    default:
      break;
  }
  // Part 1's unpacked size is split; the parts follow the header back to back.
  WriteLe32(&file[VCG_PART1_SIZE_AT], static_cast<uint32_t>(split));
  WriteLe32(&file[VCG_PART1_STORED_AT], static_cast<uint32_t>(part1.size()));
  WriteLe32(&file[VCG_PART2_SIZE_AT], size2);
  WriteLe32(&file[VCG_PART2_STORED_AT], stored2);
  file.resize(VCG_HEADER_SIZE + part1.size() + part2.size());
  std::memcpy(&file[VCG_HEADER_SIZE], part1.data(), part1.size());
  std::memcpy(&file[VCG_HEADER_SIZE + part1.size()], part2.data(), part2.size());
  return file;
}

}  // namespace vt::tools
