// The pixel vocabulary of the kernels: a picture view (where a picture's
// 32-bit BGRA pixels are, its size and its row length) and an inclusive
// rectangle of pixels. A kernel takes its pictures as views and the part it
// works on as a rectangle, in place of a pointer and four to six integers
// each. Views own nothing and are passed by value; their accessors are
// inline, so a loop over them costs what the plain pointer arithmetic does.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

// The rectangle (x1, y1)-(x2, y2), corners inclusive. Empty when x1 > x2 or
// y1 > y2.
struct PixelRect {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = -1;
  int32_t y2 = -1;

  int32_t Width() const { return x2 - x1 + 1; }
  int32_t Height() const { return y2 - y1 + 1; }
  bool Empty() const { return x1 > x2 || y1 > y2; }
  bool operator==(const PixelRect&) const = default;
};

// A picture that a kernel writes: height rows of width pixels, each row
// stride pixels after the one above (stride = width for the engine's layer
// buffers, which have no padding).
struct PictureView {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // pixels

  // The first byte of row y and of pixel (x, y).
  uint8_t* Row(int64_t y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(stride) * 4; }
  uint8_t* At(int64_t x, int64_t y) const {
    return pixels + (static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)) * 4;
  }
  // Whether the rectangle is not empty and lies inside the picture.
  bool Holds(const PixelRect& r) const { return !r.Empty() && r.x1 >= 0 && r.y1 >= 0 && r.x2 < width && r.y2 < height; }
};

// A picture that a kernel only reads; a PictureView converts to it.
struct ConstPictureView {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // pixels

  ConstPictureView() = default;
  ConstPictureView(const uint8_t* p, int32_t w, int32_t h, int32_t s) : pixels(p), width(w), height(h), stride(s) {}
  ConstPictureView(const PictureView& v)  // NOLINT(google-explicit-constructor): a writable picture reads too
      : pixels(v.pixels), width(v.width), height(v.height), stride(v.stride) {}

  const uint8_t* Row(int64_t y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(stride) * 4; }
  const uint8_t* At(int64_t x, int64_t y) const {
    return pixels + (static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)) * 4;
  }
  bool Holds(const PixelRect& r) const { return !r.Empty() && r.x1 >= 0 && r.y1 >= 0 && r.x2 < width && r.y2 < height; }
};

// The views of a buffer without padding (stride = width), as every layer's
// pixels are.
inline PictureView Picture(uint8_t* pixels, int32_t width, int32_t height) { return {pixels, width, height, width}; }
inline ConstPictureView Picture(const uint8_t* pixels, int32_t width, int32_t height) {
  return {pixels, width, height, width};
}

}  // namespace vt
