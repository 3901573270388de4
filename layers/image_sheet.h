// An image sheet: one file of numbered pictures, loaded into a layer once;
// a script then shows any of its frames in that layer. The sheet belongs to
// the layer's record.
#pragma once
#include <cstdint>

namespace vt {

struct ImageSheet {
  int32_t count;      // frames
  int32_t alphaFlag;  // the file's alpha flag
  int32_t info1;      // three values the scripts read back
  int32_t info2;
  int32_t info3;
  uint8_t* data;               // the whole file image, unscrambled (heap)
  const uint8_t* offsets;      // into data: the colour streams' offsets
  const uint8_t* colourSizes;  // into data: the colour streams' sizes
  const uint8_t* alphaSizes;   // into data: the alpha streams' sizes
};

}  // namespace vt
