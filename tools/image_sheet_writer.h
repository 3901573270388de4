// Our writer of image sheets: frames from BGRA pictures, each a JPEG colour
// stream (libjpeg) and, with an alpha flag other than 0, a greyscale JPEG
// stream of its alpha bytes; every stream scrambled as the engine expects,
// the three info values in the header. Switches damage what it writes.
//
//   SheetDescription d;
//   d.alphaFlag = 1;
//   d.frames.push_back({32, 24, bgra});
//   std::vector<uint8_t> file = WriteImageSheet(d);
#pragma once
#include <cstdint>
#include <vector>

namespace vt::tools {

enum class SheetDamage {
  NONE,
  COUNT_PAST_END,    // a frame count whose tables pass the end of the file
  OFFSET_PAST_END,   // the last frame's offset beyond the file
  SIZE_PAST_END,     // the last frame's colour size beyond the file
  ALPHA_OTHER_SIZE,  // the first frame's alpha stream one pixel wider
  ALPHA_IN_COLOUR,   // the first frame's alpha stream a colour JPEG
  DAMAGED_COLOUR,    // the first frame's colour stream cut in its data
};

struct SheetFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;  // width * height * 4 bytes
  bool grey = false;          // the colour stream in one component
};

struct SheetDescription {
  std::vector<SheetFrame> frames;
  int32_t alphaFlag = 0;
  int32_t info1 = 0;
  int32_t info2 = 0;
  int32_t info3 = 0;
  int quality = 90;
  SheetDamage damage = SheetDamage::NONE;
};

// The colour and alpha streams of a frame before scrambling, as written.
std::vector<uint8_t> SheetColourStream(const SheetFrame& frame, int quality);
std::vector<uint8_t> SheetAlphaStream(const SheetFrame& frame, int quality);

std::vector<uint8_t> WriteImageSheet(const SheetDescription& sheet);

}  // namespace vt::tools
