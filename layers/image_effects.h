// Image effects: one numbered effect on a rectangle of a layer's picture,
// written into a second layer or into the target itself. The effects are
// small kernels on 32-bit BGRA buffers: tone changes, box blurs and
// shadows, mirror, flip, mosaic, pixel scatter, waves, swirl, fills and the
// two copies into another layer. The image operation command is the only
// caller of ApplyImageEffect; SaturateRect also serves the GPU capture.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;

// Runs effect `effect` on the rectangle (x1, y1)-(x2, y2) (pixels, corners
// inclusive) of the target's picture, with values v and u; a layer count n
// above 0 sends the result into the second layer. fillMode is 1 to 3 for
// the fills (effect 24) and 0 otherwise. Returns 0, or -1 after a report
// when a picture cannot be made.
int32_t ApplyImageEffect(int32_t effect, ObjectNode* target, ObjectNode* second, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2, int32_t v, int32_t u, int32_t n, int32_t fillMode);

// The saturation kernel on any pair of buffers: the rectangle of src (row
// length srcWidth) at level (0 grey, 128 unchanged, 256 doubled) into dst
// (row length dstStride pixels, dstHeight rows) at (0, 0).
void SaturateRect(uint8_t* dst, const uint8_t* src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t srcWidth,
                  int32_t srcHeight, int32_t dstStride, int32_t dstHeight, int32_t level);

}  // namespace vt
