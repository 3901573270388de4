// Our writer of Windows bitmaps for tests and fuzz seeds: depths 1, 4, 8
// (colour indices and a colour table), 24 and 32 (BGRA pixels), rows
// bottom row first and padded to 4 bytes, or top down with a negative
// height; fields can be set to what a damaged file holds.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace vt::tools {

struct BmpDescription {
  int32_t width = 0;
  int32_t height = 0;  // rows; written negative when topDown
  int depth = 24;      // bits per pixel
  // Top row first: width * height colour indices (depth 1, 4, 8), or
  // width * height * 4 BGRA bytes (24 drops the alpha byte).
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> colourTable;  // entries written at byte 54 (0xAARRGGBB as stored)
  uint32_t coloursUsed = 0;           // the header's field
  uint32_t compression = 0;
  bool topDown = false;
  std::optional<uint32_t> dataOffset;  // default: right after the colour table
};

std::vector<uint8_t> WriteBmp(const BmpDescription& bmp);

}  // namespace vt::tools
