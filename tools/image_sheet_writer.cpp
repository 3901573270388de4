/*
 * Builds an image-sheet file in memory. The file holds a header with a magic tag, the frame count,
 * the alpha flag and three info words, then three per-frame tables of offsets, colour sizes and
 * alpha sizes, then each frame's JPEG streams XORed with SheetScrambleByte. WriteImageSheet calls
 * SheetColourStream and SheetAlphaStream for each frame; both turn the frame's BGRA bytes into
 * samples for WriteJpeg. The damage switch changes the first frame's streams, or, once all frames
 * are appended, overwrites one header or table word with a value at or past the file's end.
 */
#include "tools/image_sheet_writer.h"

#include <cstddef>

#include "common/byte_order.h"
#include "images/image_sheet.h"
#include "tools/image_writer.h"

namespace vt::tools {

std::vector<uint8_t> SheetColourStream(const SheetFrame& frame, int quality) {
  JpegDescription d;
  d.width = frame.width;
  d.height = frame.height;
  d.quality = quality;
  d.components = frame.grey ? JPEG_GREY : JPEG_RGB;
  // Samples are taken per whole BGRA pixel, and the i + 3 bound drops any trailing partial pixel.
  // Grey frames keep only the green byte; colour frames reorder B, G, R into R, G, B.
  for (size_t i = 0; i + 3 < frame.bgra.size(); i += 4) {
    if (frame.grey)
      d.samples.push_back(frame.bgra[i + 1]);
    else
      d.samples.insert(d.samples.end(), {frame.bgra[i + 2], frame.bgra[i + 1], frame.bgra[i]});
  }
  return WriteJpeg(d);
}

std::vector<uint8_t> SheetAlphaStream(const SheetFrame& frame, int quality) {
  JpegDescription d;
  d.width = frame.width;
  d.height = frame.height;
  d.quality = quality;
  d.components = JPEG_GREY;
  // Byte 3 of each pixel, its alpha, becomes one grey sample.
  for (size_t i = 0; i + 3 < frame.bgra.size(); i += 4) d.samples.push_back(frame.bgra[i + 3]);
  return WriteJpeg(d);
}

std::vector<uint8_t> WriteImageSheet(const SheetDescription& sheet) {
  const size_t n = sheet.frames.size();
  // The zero-filled buffer holds the header plus 12 bytes per frame for the three 4-byte tables.
  // Streams are appended after it, so the first frame's offset equals this size; with 2 frames the
  // colour sizes start 8 bytes and the alpha sizes 16 bytes past SHEET_TABLES_AT.
  std::vector<uint8_t> file(SHEET_TABLES_AT + 12 * n, 0);
  file[0] = 'V';
  file[1] = 'S';
  file[2] = 'H';
  file[3] = 'T';
  WriteLe32(&file[SHEET_COUNT_AT], static_cast<uint32_t>(n));
  WriteLe32(&file[SHEET_ALPHA_FLAG_AT], static_cast<uint32_t>(sheet.alphaFlag));
  WriteLe32(&file[SHEET_INFO_AT], static_cast<uint32_t>(sheet.info1));
  WriteLe32(&file[SHEET_INFO_AT + 4], static_cast<uint32_t>(sheet.info2));
  WriteLe32(&file[SHEET_INFO_AT + 8], static_cast<uint32_t>(sheet.info3));
  for (size_t k = 0; k < n; ++k) {
    const SheetFrame& frame = sheet.frames[k];
    std::vector<uint8_t> colour = SheetColourStream(frame, sheet.quality);
    std::vector<uint8_t> alpha;
    if (sheet.alphaFlag != 0) {
      // Each row gains one extra pixel (0, 0, 0, 7), so this alpha stream is width + 1 wide while
      // the colour stream keeps the frame's width.
      if (k == 0 && sheet.damage == SheetDamage::ALPHA_OTHER_SIZE) {
        SheetFrame wider{frame.width + 1, frame.height, {}, false};
        for (int32_t y = 0; y < frame.height; ++y) {
          const auto row = frame.bgra.begin() + static_cast<ptrdiff_t>(y) * frame.width * 4;
          wider.bgra.insert(wider.bgra.end(), row, row + frame.width * 4);
          wider.bgra.insert(wider.bgra.end(), {0, 0, 0, 7});
        }
        alpha = SheetAlphaStream(wider, sheet.quality);
      } else if (k == 0 && sheet.damage == SheetDamage::ALPHA_IN_COLOUR) {
        alpha = SheetColourStream(frame, sheet.quality);
      } else {
        alpha = SheetAlphaStream(frame, sheet.quality);
      }
    }
    // The cut to two thirds happens before the size is recorded, so the table matches the
    // shortened bytes.
    if (k == 0 && sheet.damage == SheetDamage::DAMAGED_COLOUR) colour.resize(colour.size() * 2 / 3);
    const auto offset = static_cast<uint32_t>(file.size());
    WriteLe32(&file[SHEET_TABLES_AT + 4 * k], offset);
    WriteLe32(&file[SHEET_TABLES_AT + 4 * n + 4 * k], static_cast<uint32_t>(colour.size()));
    WriteLe32(&file[SHEET_TABLES_AT + 8 * n + 4 * k], static_cast<uint32_t>(alpha.size()));
    // The scramble index restarts at 0 for each stream, colour and alpha alike.
    for (size_t j = 0; j < colour.size(); ++j) file.push_back(colour[j] ^ SheetScrambleByte(j));
    for (size_t j = 0; j < alpha.size(); ++j) file.push_back(alpha[j] ^ SheetScrambleByte(j));
  }
  // This runs after every frame is appended, so file.size() is final. It is skipped with no
  // frames, where no last table entry exists.
  if (n > 0) {
    const size_t last = n - 1;
    switch (sheet.damage) {
      case SheetDamage::COUNT_PAST_END:
        WriteLe32(&file[SHEET_COUNT_AT], static_cast<uint32_t>(file.size()));
        break;
      case SheetDamage::OFFSET_PAST_END:
        WriteLe32(&file[SHEET_TABLES_AT + 4 * last], static_cast<uint32_t>(file.size() + 1));
        break;
      case SheetDamage::SIZE_PAST_END:
        WriteLe32(&file[SHEET_TABLES_AT + 4 * n + 4 * last], static_cast<uint32_t>(file.size()));
        break;
      default:
        break;
    }
  }
  return file;
}

}  // namespace vt::tools
