/*
 * Reference versions of the image effects on BGRA pictures. RefApply clamps the rectangle to the
 * target and then chooses a path. The threshold and the fills (19, 24 to 26) go to RefInPlace,
 * which rewrites pixels where they are. Every other effect goes to RefKernel, which returns a new
 * picture the size of the rectangle. The result replaces the target when n is 0 and the second
 * picture otherwise. RefKernel picks a helper by effect number, and most helpers crop the
 * rectangle out first. The scatter state is passed by reference, so calls made one after another
 * continue one random sequence.
 */
#include "tests/support/effect_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vt::test {

namespace {

// Corners are inclusive, so x1 == x2 gives a width of 1.
struct Rect {
  int32_t x1, y1, x2, y2;
  int32_t w() const { return x2 - x1 + 1; }
  int32_t h() const { return y2 - y1 + 1; }
};

RefPicture Blank(int32_t w, int32_t h, uint8_t hasAlpha) {
  RefPicture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  p.hasAlpha = hasAlpha;
  return p;
}

// No bounds check: callers must keep x and y inside the picture. The index is computed in int64_t.
const uint8_t* At(const RefPicture& p, int64_t x, int64_t y) { return &p.pixels[(y * p.width + x) * 4]; }
uint8_t* At(RefPicture& p, int64_t x, int64_t y) { return &p.pixels[(y * p.width + x) * 4]; }

// Floors for either sign of b. FloorDiv(-7, 2): q is -3, the remainder -1 is nonzero and the signs
// differ, so the result is -4.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Each output pixel (x - x1, y - y1) from a function of the source pixel.
template <typename F>
RefPicture PerPixel(const RefPicture& src, const Rect& r, F f) {
  RefPicture out = Blank(r.w(), r.h(), src.hasAlpha);
  for (int32_t y = r.y1; y <= r.y2; ++y)
    for (int32_t x = r.x1; x <= r.x2; ++x) f(At(out, x - r.x1, y - r.y1), At(src, x, y));
  return out;
}

// One box-blur pass over the rectangle of a picture (in its coordinates):
// every window [p - r, p + r] summed anew, clipped to the rectangle.
// channels: which channels are averaged; the others are copied.
RefPicture BlurPass(const RefPicture& src, const Rect& rect, int32_t radius, bool horizontal, const bool channels[4]) {
  // Reads always come from src, so pixels already written in this pass never feed later windows.
  // Pixels outside the rectangle, and channels left unselected, keep the source values.
  RefPicture out = src;
  for (int32_t y = rect.y1; y <= rect.y2; ++y) {
    for (int32_t x = rect.x1; x <= rect.x2; ++x) {
      const int64_t p = horizontal ? x : y;
      const int64_t lower = horizontal ? rect.x1 : rect.y1;
      const int64_t upper = horizontal ? rect.x2 : rect.y2;
      // Windows are clipped at the rectangle's edges and the divisor shrinks with them: at x = x1
      // with radius 2 three pixels are averaged. The sum is never negative, so the division
      // floors.
      const int64_t from = std::max(lower, p - radius);
      const int64_t to = std::min(upper, p + radius);
      for (int c = 0; c < 4; ++c) {
        if (!channels[c]) continue;
        int64_t sum = 0;
        for (int64_t q = from; q <= to; ++q) sum += horizontal ? At(src, q, y)[c] : At(src, x, q)[c];
        At(out, x, y)[c] = static_cast<uint8_t>(sum / (to - from + 1));
      }
    }
  }
  return out;
}

RefPicture Crop(const RefPicture& src, const Rect& r) {
  return PerPixel(src, r, [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 4); });
}

// Effects 2 to 7.
RefPicture Blur(int32_t effect, const RefPicture& src, const Rect& r, int32_t v) {
  // A radius of 0 or less is treated as 1.
  const int32_t radius = v <= 0 ? 1 : v;
  // Effect 6 always works as a shadow, and effect 7 only when the picture has alpha. A shadow
  // blurs only the alpha channel and then blacks out the colour. Without alpha, the colour path
  // copies alpha unchanged.
  const bool shadow = effect == 6 || (effect == 7 && src.hasAlpha != 0);
  const bool colour[4] = {true, true, true, src.hasAlpha != 0};
  const bool alphaOnly[4] = {false, false, false, true};
  const bool* channels = shadow ? alphaOnly : colour;
  RefPicture out;
  if (effect == 3) {
    out = BlurPass(src, r, radius, true, channels);
  } else if (effect == 4) {
    out = BlurPass(src, r, radius, false, channels);
  } else {
    // Across into a temporary picture of the whole size, then down over it.
    const RefPicture temp = BlurPass(src, r, radius, true, channels);
    out = BlurPass(temp, r, radius, false, channels);
  }
  out = Crop(out, r);
  if (shadow)
    for (size_t i = 0; i < out.pixels.size(); i += 4) out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = 0;
  return out;
}

// A linear congruential step that wraps modulo 2^32 through unsigned overflow. It returns bits 16
// to 30 of the new state, a value from 0 to 32767.
int32_t NextRandom(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

// Each row is a different order of the indices 0 to 3, so the 24 rows cover every order of four.
constexpr int SCATTER_TABLE[24][4] = {
    {3, 2, 1, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}, {1, 3, 2, 0}, {2, 1, 3, 0}, {1, 2, 3, 0}, {3, 2, 0, 1}, {2, 3, 0, 1},
    {3, 0, 2, 1}, {0, 3, 2, 1}, {2, 0, 3, 1}, {0, 2, 3, 1}, {3, 1, 0, 2}, {1, 3, 0, 2}, {3, 0, 1, 2}, {0, 3, 1, 2},
    {1, 0, 3, 2}, {0, 1, 3, 2}, {2, 1, 0, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {0, 1, 2, 3},
};

// Takes one draw per 2x2 block and permutes only the three colour bytes; alpha stays in place. The
// old copies are made first, so writes never feed later reads.
void ScatterBlock(RefPicture& p, int32_t x, int32_t y, uint32_t& state) {
  uint8_t* px[4] = {At(p, x, y), At(p, x + 1, y), At(p, x, y + 1), At(p, x + 1, y + 1)};
  uint8_t old[4][4];
  for (int i = 0; i < 4; ++i) std::memcpy(old[i], px[i], 4);
  const int row = NextRandom(state) % 24;
  for (int i = 0; i < 4; ++i) std::memcpy(px[i], old[SCATTER_TABLE[row][i]], 3);
}

// The whole-picture effects on the rectangle as its own picture.
RefPicture Scatter(const RefPicture& src, const Rect& r, int32_t v, uint32_t& state) {
  RefPicture p = Crop(src, r);
  const int32_t W = p.width, H = p.height;
  // Runs v / 2 rounds, and round k starts at offset k. A forward sweep is followed by a backward
  // one from the bottom right. The order of the calls decides which random draw each block gets,
  // so reordering the calls changes the picture. For W = 7, k = 0 the count is 3, so the backward
  // x values are 5, 3, 1.
  for (int32_t k = 0; k < v / 2; ++k) {
    for (int32_t y = k; y < H - 1; y += 2)
      for (int32_t x = k; x < W - 1; x += 2) ScatterBlock(p, x, y, state);
    const int32_t count = (W - 1 - k + 1) / 2;  // ceil((W - 1 - k) / 2), when positive
    for (int32_t y = H - 2; y >= k; y -= 2)
      for (int32_t j = 0; j < count; ++j) ScatterBlock(p, W - 2 - k - 2 * j, y, state);
  }
  return p;
}

RefPicture Mosaic(const RefPicture& src, const Rect& r, int32_t v) {
  const RefPicture p = Crop(src, r);
  // A cell size of 0 or less is treated as 1.
  const int64_t e = v <= 0 ? 1 : v;
  const int32_t W = p.width, H = p.height;
  RefPicture out = p;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      // The cell between the grid lines around (x, y), clipped.
      const int64_t left = std::max<int64_t>(0, W / 2 + FloorDiv(x - W / 2, e) * e);
      const int64_t top = std::max<int64_t>(0, H / 2 + FloorDiv(y - H / 2, e) * e);
      const int64_t right = std::min<int64_t>(W, W / 2 + (FloorDiv(x - W / 2, e) + 1) * e);
      const int64_t bottom = std::min<int64_t>(H, H / 2 + (FloorDiv(y - H / 2, e) + 1) * e);
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int64_t yy = top; yy < bottom; ++yy)
          for (int64_t xx = left; xx < right; ++xx) sum += At(p, xx, yy)[c];
        At(out, x, y)[c] = static_cast<uint8_t>(sum / ((bottom - top) * (right - left)));
      }
    }
  }
  return out;
}

RefPicture Wave(const RefPicture& src, const Rect& r, int32_t v, int32_t u, int mode) {
  RefPicture out = Blank(r.w(), r.h(), src.hasAlpha);
  const float radians = 0.017453292f;
  for (int32_t y = r.y1; y <= r.y2; ++y) {
    for (int32_t x = r.x1; x <= r.x2; ++x) {
      // Mode 1 shifts only along x, mode 2 only along y, and mode 3 both. The shift is v times the
      // sine (or cosine) of the row (or column) plus u in degrees, truncated toward zero, so it is
      // 0 where y + u is 0.
      const double dx = mode != 2 ? std::trunc(v * std::sin((static_cast<int64_t>(y) + u) * double{radians})) : 0;
      const double dy = mode != 1 ? std::trunc(v * std::cos((static_cast<int64_t>(x) + u) * double{radians})) : 0;
      int64_t sx = x + static_cast<int64_t>(dx) - r.x1;
      int64_t sy = y + static_cast<int64_t>(dy);
      if (sx < 0) sx = 0;
      if (sx > r.x2) sx = r.x2 - 1;
      sx = std::max<int64_t>(sx, 0);  // mended: never left of the picture
      if (sy < r.y1) sy = r.y1;
      if (sy > r.y2) sy = r.y2;
      std::memcpy(At(out, x - r.x1, y - r.y1), At(src, sx, sy), 4);
    }
  }
  return out;
}

RefPicture Swirl(const RefPicture& src, const Rect& r, int32_t v) {
  const RefPicture p = Crop(src, r);
  const int32_t w = p.width, h = p.height;
  // d is at most half the diagonal, hypot(w, h) / 2, which is always below m. So every tc[d] and
  // ts[d] stays inside the tables.
  const int32_t m = static_cast<int32_t>((std::hypot(w, h) + 1) * 0.5 + 1);
  std::vector<int32_t> tc(m), ts(m);
  // Ring 0 turns by v / 10 degrees, and each further ring turns v / (10 * m) less. The cosines and
  // sines are stored scaled by 256 and removed again by the >> 8 below.
  double a = v / 10.0;
  for (int32_t i = 0; i < m; ++i) {
    tc[i] = static_cast<int32_t>(256 * std::cos(a * 0.017453292519444445));
    ts[i] = static_cast<int32_t>(256 * std::sin(a * 0.017453292519444445));
    a -= v / (10.0 * m);
  }
  const int32_t cx = w / 2, cy = h / 2;
  RefPicture out = p;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t d = static_cast<int32_t>(std::hypot(std::abs(x - cx), std::abs(y - cy)));
      int64_t sx = cx + ((static_cast<int64_t>(cy - y) * ts[d] + static_cast<int64_t>(x - cx) * tc[d]) >> 8);
      int64_t sy = cy + ((static_cast<int64_t>(x - cx) * ts[d] + static_cast<int64_t>(y - cy) * tc[d]) >> 8);
      // Rotated source points outside the crop are clamped to its edges.
      sx = std::clamp<int64_t>(sx, 0, w - 1);
      sy = std::clamp<int64_t>(sy, 0, h - 1);
      std::memcpy(At(out, x, y), At(p, sx, sy), 4);
    }
  }
  return out;
}

// Pushes c away from g by t / 128 of their difference, with flooring.
uint8_t Saturated(int g, int c, int64_t t) { return static_cast<uint8_t>(c + FloorDiv(t * (c - g), 128)); }

void Saturate(uint8_t* d, const uint8_t* p, int32_t s) {
  static const std::vector<int> third = [] {
    std::vector<int> t(766);
    for (int i = 0; i < 766; ++i) t[i] = i / 3;
    return t;
  }();
  // The table maps each sum from 0 to 765 to its floored third, the grey g.
  const int g = third[p[0] + p[1] + p[2]];
  // Below 128 each channel moves toward the grey by (128 - s) / 128, so s = 0 gives pure grey.
  if (s < 128) {
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(p[c] + FloorDiv(int64_t{g - p[c]} * (128 - s), 128));
  } else {
    const int64_t t0 = s - 128;
    int64_t t = t0;
    // At or above 128, t is cut down so that no channel passes 255 or drops below 0. For (255, 0,
    // 0) with s = 255, g is 85 and channel 0 would overshoot, so t becomes 0 and the pixel is
    // kept.
    for (int c = 0; c < 3; ++c) {  // above 255 first
      const int64_t dc = p[c] - g;
      if (p[c] + FloorDiv(t0 * dc, 128) > 255) t = std::min<int64_t>(t, ((255 - p[c]) * 128) / dc);
    }
    for (int c = 0; c < 3; ++c) {
      const int64_t dc = p[c] - g;
      if (p[c] + FloorDiv(t0 * dc, 128) < 0) t = std::min<int64_t>(t, (-128 * p[c]) / dc);
    }
    for (int c = 0; c < 3; ++c) d[c] = Saturated(g, p[c], t);
  }
  d[3] = p[3];
}

}  // namespace

RefPicture RefKernel(int32_t effect, const RefPicture& src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t v,
                     int32_t u, uint32_t& scatterState) {
  const Rect r{x1, y1, x2, y2};
  switch (effect) {
    case 1:
      // Adds v - 128 to each colour, clamped to 0..255, so v = 128 leaves the picture as it was.
      return PerPixel(src, r, [v](uint8_t* d, const uint8_t* s) {
        for (int c = 0; c < 3; ++c)
          d[c] = static_cast<uint8_t>(v < 128 ? std::max(0, s[c] + v - 128)
                                              : std::min<int64_t>(255, s[c] + int64_t{v} - 128));
        d[3] = s[3];
      });
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      return Blur(effect, src, r, v);
    case 8:
    // Here these only crop; RefApply returns before reaching them when n is 0.
    case 9:
      return Crop(src, r);
    case 10:
      return Scatter(src, r, v, scatterState);
    case 11: {
      // Column k of the rectangle from its column x2 - k (the whole
      // picture: W - 1 - x).
      RefPicture out = Blank(r.w(), r.h(), src.hasAlpha);
      for (int32_t y = y1; y <= y2; ++y)
        for (int32_t k = 0; k < r.w(); ++k) std::memcpy(At(out, k, y - y1), At(src, x2 - k, y), 4);
      return out;
    }
    case 12:
      return PerPixel(src, r, [v](uint8_t* d, const uint8_t* s) {
        // The low three bytes of v drive the three channels. A byte above 128 pulls toward 255 and
        // one below 128 pulls toward 0. Byte 255 on 0 gives (127 * 255) >> 7 = 253, and byte 0
        // gives s - s = 0.
        const int bytes[3] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
        for (int c = 0; c < 3; ++c) {
          const int up = bytes[c] >= 128 ? bytes[c] - 128 : 0;
          const int down = bytes[c] <= 128 ? 128 - bytes[c] : 0;
          d[c] = static_cast<uint8_t>(s[c] + ((up * (255 - s[c])) >> 7) - ((down * s[c]) >> 7));
        }
        d[3] = s[3];
      });
    case 20:
      return Mosaic(src, r, v);
    case 21:
    case 22:
    case 23:
      return Wave(src, r, v, u, effect - 20);
    case 27:
      return PerPixel(src, r, [](uint8_t* d, const uint8_t* s) {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(255 - s[c]);
        d[3] = s[3];
      });
    case 29:
      return PerPixel(src, r, [v](uint8_t* d, const uint8_t* s) { Saturate(d, s, v); });
    case 37: {
      RefPicture out = Blank(r.w(), r.h(), src.hasAlpha);
      for (int32_t k = 0; k < r.h(); ++k)
        for (int32_t x = x1; x <= x2; ++x) std::memcpy(At(out, x - x1, k), At(src, x, y2 - k), 4);
      return out;
    }
    case 38:
      return PerPixel(src, r, [](uint8_t* d, const uint8_t* s) {
        // The weights add up to 1024, so Y is at most 255 * 2^20, which fits in int32_t. Each
        // channel is Y plus an offset, over 2^20. Black gives (0, 0, 17).
        const int32_t Y = (117 * s[0] + 601 * s[1] + 306 * s[2]) * 1024;
        d[0] = static_cast<uint8_t>(std::max(0, (Y - 46347025) / 1048576));
        d[1] = static_cast<uint8_t>(std::max(0, (Y - 287585) / 1048576));
        d[2] = static_cast<uint8_t>(std::min(255, (Y + 18748416) >> 20));
        d[3] = s[3];
      });
    case 39:
      return Swirl(src, r, v);
    // An effect number with no case just crops.
    default:
      return Crop(src, r);
  }
}

int32_t RefInPlace(int32_t effect, RefPicture& pic, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t v,
                   int32_t fillMode) {
  for (int32_t y = y1; y <= y2; ++y) {
    for (int32_t x = x1; x <= x2; ++x) {
      uint8_t* p = At(pic, x, y);
      if (effect == 19) {
        // Threshold: a colour sum at or above 3 * v becomes white and anything below becomes
        // black. Alpha is untouched.
        const uint8_t c = p[0] + p[1] + p[2] >= 3 * int64_t{v} ? 255 : 0;
        p[0] = p[1] = p[2] = c;
      } else if (fillMode == 1) {
        // Fill 1 writes the low 24 bits of v with the alpha byte forced to 255. Fill 2 writes only
        // alpha. Fill 3 copies v's four bytes as they lie in memory. Any other fill mode writes
        // nothing.
        const uint32_t colour = (static_cast<uint32_t>(v) & 0xFFFFFF) | 0xFF000000u;
        std::memcpy(p, &colour, 4);
      } else if (fillMode == 2) {
        p[3] = static_cast<uint8_t>(v & 0xFF);
      } else if (fillMode == 3) {
        std::memcpy(p, &v, 4);
      }
    }
  }
  // The flag is 0 only when the fill covers the whole picture with alpha 255 (in fill 3, when v's
  // top byte is 0xFF). Otherwise it is 1. The threshold, fill 1 and other fill modes give -1.
  if (effect == 19 || fillMode < 2 || fillMode > 3) return -1;
  const bool whole = x1 == 0 && y1 == 0 && x2 == pic.width - 1 && y2 == pic.height - 1;
  if (fillMode == 2) return (v & 0xFF) != 255 || !whole ? 1 : 0;
  return static_cast<uint32_t>(v) <= 0xFEFFFFFFu || !whole ? 1 : 0;
}

RefPlacement RefApply(int32_t effect, const RefPicture& target, const RefPicture& second, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t v, int32_t u, int32_t n, int32_t fillMode,
                      uint32_t& scatterState) {
  RefPlacement out{target, second};
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, target.width - 1);
  y2 = std::min(y2, target.height - 1);
  // An empty rectangle after clamping returns both pictures unchanged.
  if (x1 > x2 || y1 > y2) return out;
  const bool inPlace = effect == 19 || (effect >= 24 && effect <= 26);
  // When n is 0 the result replaces the target, and a kernel result shrinks it to the rectangle's
  // size. When n is not 0 the target stays, and the second picture is replaced by the effect
  // applied to a copy of the target, whatever it held before.
  if (n == 0) {
    if (effect == 8 || effect == 9) return out;
    if (inPlace) {
      const int32_t flag = RefInPlace(effect, out.target, x1, y1, x2, y2, v, fillMode);
      // A -1 from RefInPlace leaves the target's alpha flag as it was.
      if (flag >= 0) out.target.hasAlpha = static_cast<uint8_t>(flag);
    } else {
      out.target = RefKernel(effect, target, x1, y1, x2, y2, v, u, scatterState);
      out.target.hasAlpha = target.hasAlpha;
    }
    return out;
  }
  if (inPlace) {
    out.second = target;
    const int32_t flag = RefInPlace(effect, out.second, x1, y1, x2, y2, v, fillMode);
    out.second.hasAlpha = flag >= 0 ? static_cast<uint8_t>(flag) : target.hasAlpha;
  } else {
    out.second = RefKernel(effect, target, x1, y1, x2, y2, v, u, scatterState);
    out.second.hasAlpha = target.hasAlpha;
  }
  return out;
}

}  // namespace vt::test
