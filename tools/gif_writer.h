// Our writer of GIF files for tests and fuzz seeds: a logical screen with
// an optional global colour table, then blocks in the order given (images
// with an optional local colour table, plain or interlaced; graphic control,
// comment, plain-text and application extensions, each with any number of
// data sub-blocks; raw bytes for damaged files) and the trailer. The LZW
// encoder clears its table when it is full, or with deferredClear goes on
// with full-table codes for a while first.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::tools {

using GifColourTable = std::vector<std::array<uint8_t, 3>>;  // 2, 4, ... 256 RGB entries

enum class GifBlockKind { IMAGE, GRAPHIC_CONTROL, COMMENT, PLAIN_TEXT, APPLICATION, RAW };

struct GifBlock {
  GifBlockKind kind = GifBlockKind::IMAGE;
  // IMAGE
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;  // width * height, top row first
  GifColourTable localTable;
  bool interlaced = false;
  int minCodeSize = 0;  // 0: from the colour table's size (at least 2)
  // GRAPHIC_CONTROL
  int disposal = 0;
  bool transparent = false;
  int delay = 0;
  uint8_t transparentIndex = 0;
  // COMMENT, PLAIN_TEXT, APPLICATION: the data sub-blocks; APPLICATION's
  // identifier and PLAIN_TEXT's 12 header bytes in header. RAW: bytes.
  std::vector<std::vector<uint8_t>> subBlocks;
  std::vector<uint8_t> header;
  std::vector<uint8_t> raw;
};

struct GifDescription {
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  GifColourTable globalTable;
  std::vector<GifBlock> blocks;
  bool trailer = true;
  int subBlockSize = 255;      // bytes of each image data sub-block
  bool deferredClear = false;  // full-table codes for a while before each clear
};

// Blocks made the usual way.
GifBlock GifImage(int32_t left, int32_t top, int32_t width, int32_t height, std::vector<uint8_t> indices);
GifBlock GifGraphicControl(int disposal, bool transparent, int delay, uint8_t transparentIndex);
GifBlock GifComment(const std::vector<std::string>& pieces);
GifBlock GifLoopCount(int loops);  // the usual looping application extension
GifBlock GifPlainText(const std::vector<std::string>& pieces);
GifBlock GifRaw(std::vector<uint8_t> bytes);

std::vector<uint8_t> WriteGif(const GifDescription& gif);

// The LZW data of one image: the minimum code size byte, the data
// sub-blocks and their terminator.
std::vector<uint8_t> GifLzwData(const std::vector<uint8_t>& indices, int minCodeSize, int subBlockSize,
                                bool deferredClear);

}  // namespace vt::tools
