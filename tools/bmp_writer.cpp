/*
 * Lays out a BMP file in memory from a BmpDescription: the 54-byte file and info headers, the
 * colour table, zero padding up to the data offset, then one padded row after another. Rows are
 * taken from the top-row-first pixel buffer and written bottom row first unless topDown is set.
 * The total file size is patched into the header last, once every row is appended.
 */
#include "tools/bmp_writer.h"

#include "common/byte_order.h"

namespace vt::tools {

std::vector<uint8_t> WriteBmp(const BmpDescription& bmp) {
  // Negative sizes produce no rows, while the header still receives the given values.
  const size_t w = static_cast<size_t>(bmp.width > 0 ? bmp.width : 0);
  const size_t h = static_cast<size_t>(bmp.height > 0 ? bmp.height : 0);
  // Bits per row are rounded up to whole 32-bit words. Width 10 at depth 4 is 40 bits, giving (40
  // + 31) / 32 * 4 = 8 bytes; width 3 at depth 24 is 72 bits, giving 12 bytes.
  const size_t rowLength = (w * static_cast<size_t>(bmp.depth) + 31) / 32 * 4;
  const uint32_t dataOffset = bmp.dataOffset.value_or(static_cast<uint32_t>(54 + 4 * bmp.colourTable.size()));
  std::vector<uint8_t> file(54, 0);
  file[0] = 'B';
  file[1] = 'M';
  WriteLe32(&file[10], dataOffset);
  WriteLe32(&file[14], 40);
  WriteLe32(&file[18], static_cast<uint32_t>(bmp.width));
  WriteLe32(&file[22], static_cast<uint32_t>(bmp.topDown ? -bmp.height : bmp.height));
  WriteLe16(&file[26], 1);
  WriteLe16(&file[28], static_cast<uint16_t>(bmp.depth));
  WriteLe32(&file[30], bmp.compression);
  WriteLe32(&file[34], static_cast<uint32_t>(rowLength * h));
  WriteLe32(&file[46], bmp.coloursUsed);
  for (uint32_t entry : bmp.colourTable) {
    file.resize(file.size() + 4);
    WriteLe32(&file[file.size() - 4], entry);
  }
  // Pads with zeros up to the data offset; an offset below the end of the headers and table
  // shortens them instead.
  file.resize(dataOffset, 0);
  for (size_t k = 0; k < h; ++k) {
    const size_t y = bmp.topDown ? k : h - 1 - k;
    std::vector<uint8_t> row(rowLength, 0);
    for (size_t x = 0; x < w; ++x) {
      const size_t at = y * w + x;
      switch (bmp.depth) {
        case 1:
        case 4:
        case 8: {
          const size_t perByte = 8 / static_cast<size_t>(bmp.depth);
          // Pixels fill each byte from its high bits. At depth 4, x = 0 shifts by 4 and x = 1 by
          // 0; at depth 1, x = 0 shifts by 7.
          const int shift = 8 - bmp.depth * static_cast<int>(x % perByte + 1);
          row[x / perByte] |= static_cast<uint8_t>((bmp.pixels[at] & ((1 << bmp.depth) - 1)) << shift);
          break;
        }
        case 24:
          // Depth 24 copies blue, green and red and drops the fourth byte of each source pixel.
          for (int c = 0; c < 3; ++c) row[3 * x + static_cast<size_t>(c)] = bmp.pixels[4 * at + static_cast<size_t>(c)];
          break;
        case 32:
          for (int c = 0; c < 4; ++c) row[4 * x + static_cast<size_t>(c)] = bmp.pixels[4 * at + static_cast<size_t>(c)];
          break;
        default:
          break;
      }
    }
    file.insert(file.end(), row.begin(), row.end());
  }
  WriteLe32(&file[2], static_cast<uint32_t>(file.size()));
  return file;
}

}  // namespace vt::tools
