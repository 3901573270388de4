// The image effects written plainly from their formulas, one pixel and one
// window at a time, and the placement of their results: the oracle the
// kernels and ApplyImageEffect are checked against.
#pragma once
#include <cstdint>
#include <vector>

namespace vt::test {

// A picture: width * height BGRA pixels, rows top to bottom.
struct RefPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
  uint8_t hasAlpha = 0;
};

// The result of a kernel that makes a new picture (every effect but the
// threshold and the fills) on the rectangle (x1, y1)-(x2, y2) inside src: a
// (x2 - x1 + 1) x (y2 - y1 + 1) picture. The scatter draws from the given
// generator state, which it advances.
RefPicture RefKernel(int32_t effect, const RefPicture& src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t v,
                     int32_t u, uint32_t& scatterState);

// The threshold (19) or a fill (24 to 26, fillMode 1 to 3) in place;
// returns the fill's new per-pixel-alpha flag, or -1 when it stays.
int32_t RefInPlace(int32_t effect, RefPicture& pic, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t v,
                   int32_t fillMode);

// What ApplyImageEffect leaves: the target's and the second layer's
// pictures (the second's only when n is not 0) after the effect, with the
// rectangle clamped to the picture.
struct RefPlacement {
  RefPicture target;
  RefPicture second;
};
RefPlacement RefApply(int32_t effect, const RefPicture& target, const RefPicture& second, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t v, int32_t u, int32_t n, int32_t fillMode,
                      uint32_t& scatterState);

}  // namespace vt::test
