/*
 * Pixel effects on BGRA pictures: tone changes, fills, geometric moves and box blurs. Most effects
 * take EffectBuffers, read the rectangle from the source and write the result from the
 * destination's top-left corner, one destination row per rectangle row; threshold and fill change
 * a picture in place. Blocks an effect needs come from a replaceable allocator and go back with
 * std::free. The blur's intermediate picture is kept per thread between calls, and the swirl keeps
 * its distance table for pictures of one size. ResetImageEffects returns this shared state,
 * including the scatter's random sequence, to its start-up values.
 */
#include "pixels/effect_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixels/pixel_ops.h"

namespace vt {

namespace {

// Allocates every scratch block and table here; all of them are freed with std::free, so a
// replacement must return memory std::free accepts.
void* (*g_allocate)(size_t) = std::malloc;

// The scatter generator's state.
uint32_t g_scatterState = 1;

// The swirl's distance table, kept for pictures of one size.
uint16_t* g_swirlDistances = nullptr;
// Size the distance table was built for; 0 when there is none, so the next swirl builds one.
int32_t g_swirlWidth = 0;
int32_t g_swirlHeight = 0;

// The picture between the two passes is kept for the next blur on this
// thread, up to this size (a 3840 x 2160 picture); a larger one is freed
// after its call.
constexpr size_t KEPT_SCRATCH_MAX_BYTES = size_t{3840} * 2160 * 4;

// The destructor frees the block when its thread ends.
struct KeptScratch {
  uint8_t* data = nullptr;
  size_t size = 0;
  ~KeptScratch() { std::free(data); }
};
thread_local KeptScratch t_scratch;

void DropKeptScratch() {
  std::free(t_scratch.data);
  t_scratch.data = nullptr;
  t_scratch.size = 0;
}

// A scratch block of `bytes`; null when it cannot be allocated. Given back
// with ReleaseScratch.
uint8_t* TakeScratch(size_t bytes) {
  // A kept block at least as large is reused as it is, so the caller may get more bytes than it
  // asked for.
  if (bytes <= t_scratch.size) return t_scratch.data;
  auto* block = static_cast<uint8_t*>(g_allocate(bytes));
  // A new block replaces the kept one only when small enough; a larger one is handed out unkept
  // and ReleaseScratch frees it. A failed allocation leaves the kept block in place.
  if (block != nullptr && bytes <= KEPT_SCRATCH_MAX_BYTES) {
    DropKeptScratch();
    t_scratch.data = block;
    t_scratch.size = bytes;
  }
  return block;
}

void ReleaseScratch(uint8_t* block) {
  // The kept block stays for the next call on this thread.
  if (block != t_scratch.data) std::free(block);
}

int32_t RectWidth(const EffectBuffers& b) { return b.rect.Width(); }
int32_t RectHeight(const EffectBuffers& b) { return b.rect.Height(); }

// The rectangle lies inside the source and its result inside the
// destination.
bool Valid(const EffectBuffers& b) {
  // The destination is checked only against the rectangle's size, since results are written from
  // its row 0, column 0.
  if (b.dst.pixels == nullptr || b.src.pixels == nullptr || !b.src.Holds(b.rect)) return false;
  return RectWidth(b) <= b.dst.width && RectHeight(b) <= b.dst.height;
}

bool ValidInPlace(const PictureView& picture, const PixelRect& rect) {
  return picture.pixels != nullptr && picture.Holds(rect);
}

// Source pixel (x, y), absolute.
const uint8_t* SrcAt(const EffectBuffers& b, int64_t x, int64_t y) { return b.src.At(x, y); }
// The rectangle's row k in the source.
const uint8_t* SrcRow(const EffectBuffers& b, int32_t k) { return SrcAt(b, b.rect.x1, b.rect.y1 + k); }
uint8_t* DstRow(const EffectBuffers& b, int32_t k) { return b.dst.Row(k); }

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// B, G, R through one table each; alpha copied.
void ApplyTables(const EffectBuffers& b, const uint8_t* blue, const uint8_t* green, const uint8_t* red) {
  const int32_t w = RectWidth(b);
  for (int32_t k = 0; k < RectHeight(b); ++k) {
    const uint8_t* s = SrcRow(b, k);
    uint8_t* d = DstRow(b, k);
    for (int32_t i = 0; i < w; ++i, s += 4, d += 4) {
      d[0] = blue[s[0]];
      d[1] = green[s[1]];
      d[2] = red[s[2]];
      d[3] = s[3];
    }
  }
}

// f(pixel 4 at a time as SSE2, then one at a time) over the rectangle.
template <typename Vector, typename Single>
void ForEachPixel(const EffectBuffers& b, Vector vector, Single single) {
  const int32_t w = RectWidth(b);
  for (int32_t k = 0; k < RectHeight(b); ++k) {
    const uint8_t* s = SrcRow(b, k);
    uint8_t* d = DstRow(b, k);
    int32_t i = 0;
    // Four pixels make one unaligned 16-byte load; the last w mod 4 pixels of a row go through
    // single. The vector function must itself leave alpha as it was.
    for (; i + 4 <= w; i += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), vector(p));
    }
    for (; i < w; ++i) single(d + 4 * i, s + 4 * i);
  }
}

}  // namespace

int32_t NextScatterRandom() {
  // A linear congruential step that wraps modulo 2^32; bits 16..30 give 0..32767.
  g_scatterState = g_scatterState * 214013u + 2531011u;
  return static_cast<int32_t>((g_scatterState >> 16) & 0x7FFF);
}

void SetEffectScratchAllocator(void* (*allocate)(size_t)) {
  // Null restores malloc; the calling thread's kept blur block is dropped, so its next one comes
  // from the new allocator.
  g_allocate = allocate != nullptr ? allocate : std::malloc;
  DropKeptScratch();
}

void ResetImageEffects() {
  g_allocate = std::malloc;
  // Frees only the calling thread's kept block; other threads keep theirs until they end.
  DropKeptScratch();
  g_scatterState = 1;
  std::free(g_swirlDistances);
  g_swirlDistances = nullptr;
  g_swirlWidth = 0;
  g_swirlHeight = 0;
}

// ---- Tone -------------------------------------------------------------------------------

void EffectBrightness(const EffectBuffers& b, int32_t v) {
  if (!Valid(b)) return;
  // c + (v - 128) clamped is a saturating add or subtract of one amount.
  const int64_t shift = static_cast<int64_t>(v) - 128;
  // Example: v = 200 adds 72 to B, G and R, v = 0 subtracts 128, and amounts beyond 255 act as
  // 255.
  const int32_t amount = static_cast<int32_t>(std::min<int64_t>(shift < 0 ? -shift : shift, 255));
  // The amount fills only the three low bytes of each 32-bit lane, so the alpha byte gets 0 added
  // or subtracted.
  const __m128i colour = _mm_set1_epi32(amount * 0x010101);
  if (shift >= 0) {
    ForEachPixel(
        b, [&](__m128i p) { return _mm_adds_epu8(p, colour); },
        [&](uint8_t* d, const uint8_t* s) {
          for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min(255, s[c] + amount));
          d[3] = s[3];
        });
  } else {
    ForEachPixel(
        b, [&](__m128i p) { return _mm_subs_epu8(p, colour); },
        [&](uint8_t* d, const uint8_t* s) {
          for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::max(0, s[c] - amount));
          d[3] = s[3];
        });
  }
}

void EffectNegative(const EffectBuffers& b) {
  if (!Valid(b)) return;
  // XOR with 255 in B, G and R equals 255 - c, and the alpha byte is XORed with 0.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  ForEachPixel(
      b, [&](__m128i p) { return _mm_xor_si128(p, colour); },
      [](uint8_t* d, const uint8_t* s) {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(255 - s[c]);
        d[3] = s[3];
      });
}

void EffectColourBalance(const EffectBuffers& b, int32_t v) {
  if (!Valid(b)) return;
  uint8_t tables[3][256];
  for (int channel = 0; channel < 3; ++channel) {
    // v holds one balance per channel in its bytes 0, 1 and 2, in B, G, R order; 128 is neutral.
    const int32_t balance = (static_cast<uint32_t>(v) >> (8 * channel)) & 0xFF;
    const int32_t up = balance >= 128 ? balance - 128 : 0;
    const int32_t down = balance <= 128 ? 128 - balance : 0;
    // Above 128 the channel moves toward 255 by (balance - 128) / 128 of the gap, below it shrinks
    // by (128 - balance) / 128; e.g. balance 192 turns 100 into 100 + (64 * 155 >> 7) = 177, and
    // balance 0 turns every value into 0.
    for (int32_t c = 0; c < 256; ++c)
      tables[channel][c] = static_cast<uint8_t>(c + ((up * (255 - c)) >> 7) - ((down * c) >> 7));
  }
  ApplyTables(b, tables[0], tables[1], tables[2]);
}

void SaturateRect(uint8_t* dst, const uint8_t* src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t srcWidth,
                  int32_t srcHeight, int32_t dstStride, int32_t dstHeight, int32_t level) {
  SaturateRect({{dst, dstStride, dstHeight, dstStride}, Picture(src, srcWidth, srcHeight), {x1, y1, x2, y2}}, level);
}

void SaturateRect(const EffectBuffers& b, int32_t level) {
  if (!Valid(b)) return;
  const int32_t w = RectWidth(b);
  const int64_t s = level;
  for (int32_t k = 0; k < RectHeight(b); ++k) {
    const uint8_t* p = SrcRow(b, k);
    uint8_t* d = DstRow(b, k);
    for (int32_t i = 0; i < w; ++i, p += 4, d += 4) {
      // g is the truncated mean of B, G and R; below 128 each channel moves toward it, reaching it
      // at level 0, and level 128 takes the other branch with factor 0, leaving the pixel
      // unchanged.
      const int64_t g = (p[0] + p[1] + p[2]) / 3;
      if (s < 128) {
        const int64_t t = 128 - s;
        for (int c = 0; c < 3; ++c) d[c] = ClampByte(p[c] + (((g - p[c]) * t) >> 7));
      } else {
        // One factor for all three channels, lowered until none leaves
        // 0..255, so that the hue stays.
        const int64_t t0 = s - 128;
        // Example: level 256, pixel (200, 100, 50), mean 116: blue's 284 lowers t to 83, red's -16
        // would allow 96, so t = 83 gives (254, 89, 7). A channel leaves the range only when dc is
        // not 0, so neither division divides by 0.
        int64_t t = t0;
        for (int c = 0; c < 3; ++c) {
          const int64_t dc = p[c] - g;
          const int64_t candidate = p[c] + ((t0 * dc) >> 7);
          // The quotients fit 32 bits, whose division is the faster.
          if (candidate > 255) t = std::min<int64_t>(t, ((255 - p[c]) * 128) / static_cast<int32_t>(dc));
          if (candidate < 0) t = std::min<int64_t>(t, (-128 * p[c]) / static_cast<int32_t>(dc));
        }
        for (int c = 0; c < 3; ++c) d[c] = ClampByte(p[c] + ((t * (p[c] - g)) >> 7));
      }
      d[3] = p[3];
    }
  }
}

void EffectSepia(const EffectBuffers& b) {
  if (!Valid(b)) return;
  const int32_t w = RectWidth(b);
  for (int32_t k = 0; k < RectHeight(b); ++k) {
    const uint8_t* s = SrcRow(b, k);
    uint8_t* d = DstRow(b, k);
    for (int32_t i = 0; i < w; ++i, s += 4, d += 4) {
      // The weights add up to 1024, so y is the weighted mean times 2^20, at most 255 << 20, which
      // fits int32; each channel offsets it by a fixed amount and scales it back, blue and green
      // clamped at 0, red at 255.
      const int32_t y = (117 * s[0] + 601 * s[1] + 306 * s[2]) * 1024;
      d[0] = static_cast<uint8_t>(std::max(0, (y - 46347025) / 1048576));
      d[1] = static_cast<uint8_t>(std::max(0, (y - 287585) / 1048576));
      d[2] = static_cast<uint8_t>(std::min(255, (y + 18748416) >> 20));
      d[3] = s[3];
    }
  }
}

void EffectThreshold(PictureView picture, PixelRect rect, int32_t v) {
  if (!ValidInPlace(picture, rect)) return;
  // In 64 bits so 3 * v cannot overflow; v at or below 0 makes every pixel white, v above 255
  // black. Alpha is not touched.
  const int64_t level = 3 * static_cast<int64_t>(v);
  for (int32_t y = rect.y1; y <= rect.y2; ++y) {
    uint8_t* p = picture.At(rect.x1, y);
    for (int32_t x = rect.x1; x <= rect.x2; ++x, p += 4) {
      const uint8_t c = p[0] + p[1] + p[2] >= level ? 255 : 0;
      p[0] = p[1] = p[2] = c;
    }
  }
}

int32_t EffectFill(PictureView picture, PixelRect rect, uint32_t v, int32_t mode) {
  // Mode 1 fills with v's low 24 bits and top byte 0xFF, mode 2 writes only the alpha byte from
  // v's low byte, and mode 3 fills with v as it is; other modes and invalid input return -1 with
  // nothing written.
  if (!ValidInPlace(picture, rect) || mode < 1 || mode > 3) return -1;
  const size_t count = static_cast<size_t>(rect.Width());
  const uint8_t alpha = static_cast<uint8_t>(v & 0xFF);
  const uint32_t colour = mode == 1 ? (v & 0xFFFFFF) | 0xFF000000u : v;
  for (int32_t y = rect.y1; y <= rect.y2; ++y) {
    uint8_t* row = picture.At(rect.x1, y);
    if (mode == 2) {
      for (size_t i = 0; i < count; ++i) row[4 * i + 3] = alpha;
    } else {
      g_pixelOps.FillPixels(row, count * 4, colour);
    }
  }
  // Mode 1 always returns -1; otherwise 0 means the whole picture was filled and is opaque (for
  // mode 3, v's top byte is 0xFF), and 1 means anything else.
  if (mode == 1) return -1;
  const bool translucent = mode == 2 ? alpha != 255 : v <= 0xFEFFFFFFu;
  const bool whole = rect == PixelRect{0, 0, picture.width - 1, picture.height - 1};
  return translucent || !whole ? 1 : 0;
}

// ---- Geometry ---------------------------------------------------------------------------

void EffectMirror(const EffectBuffers& b) {
  if (!Valid(b)) return;
  const int32_t w = RectWidth(b);
  for (int32_t k = 0; k < RectHeight(b); ++k) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(SrcRow(b, k));
    uint8_t* d = DstRow(b, k);
    for (int32_t i = 0; i < w; ++i) std::memcpy(d + 4 * i, s + (w - 1 - i), 4);
  }
}

void EffectFlipVertical(const EffectBuffers& b) {
  if (!Valid(b)) return;
  const int32_t h = RectHeight(b);
  for (int32_t k = 0; k < h; ++k)
    g_pixelOps.CopyBytes(DstRow(b, k), SrcRow(b, h - 1 - k), static_cast<size_t>(RectWidth(b)) * 4);
}

void CopyRectRows(const EffectBuffers& b) {
  if (!Valid(b)) return;
  for (int32_t k = 0; k < RectHeight(b); ++k)
    g_pixelOps.CopyBytes(DstRow(b, k), SrcRow(b, k), static_cast<size_t>(RectWidth(b)) * 4);
}

void EffectMosaic(const EffectBuffers& b, int32_t v) {
  if (!Valid(b)) return;
  // Block size; values at or below 0 act as 1, which leaves every colour unchanged.
  const int64_t e = v <= 0 ? 1 : v;
  const int32_t w = RectWidth(b);
  const int32_t h = RectHeight(b);
  // The first grid line at or after 0: a block may be narrower there.
  const int64_t firstX = (w / 2) % e;
  const int64_t firstY = (h / 2) % e;
  for (int64_t top = 0; top < h;) {
    const int64_t bottom = std::min<int64_t>(h, top < firstY ? firstY : top + e);
    for (int64_t left = 0; left < w;) {
      const int64_t right = std::min<int64_t>(w, left < firstX ? firstX : left + e);
      uint64_t sums[3] = {};
      for (int64_t y = top; y < bottom; ++y) {
        const uint8_t* s = SrcRow(b, static_cast<int32_t>(y)) + left * 4;
        for (int64_t x = left; x < right; ++x, s += 4) {
          sums[0] += s[0];
          sums[1] += s[1];
          sums[2] += s[2];
        }
      }
      // Never 0, since each block is at least one pixel wide and tall; the averages are truncated,
      // and alpha is copied per pixel.
      const uint64_t count = static_cast<uint64_t>((bottom - top) * (right - left));
      const uint8_t average[3] = {static_cast<uint8_t>(sums[0] / count), static_cast<uint8_t>(sums[1] / count),
                                  static_cast<uint8_t>(sums[2] / count)};
      for (int64_t y = top; y < bottom; ++y) {
        const uint8_t* s = SrcRow(b, static_cast<int32_t>(y)) + left * 4;
        uint8_t* d = DstRow(b, static_cast<int32_t>(y)) + left * 4;
        for (int64_t x = left; x < right; ++x, s += 4, d += 4) {
          std::memcpy(d, average, 3);
          d[3] = s[3];
        }
      }
      left = right;
    }
    top = bottom;
  }
}

namespace {

// Row r of the scatter's permutations: pixel i of the block takes the
// colour of pixel SCATTER_ORDER[r][i].
constexpr uint8_t SCATTER_ORDER[24][4] = {
    {3, 2, 1, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}, {1, 3, 2, 0}, {2, 1, 3, 0}, {1, 2, 3, 0}, {3, 2, 0, 1}, {2, 3, 0, 1},
    {3, 0, 2, 1}, {0, 3, 2, 1}, {2, 0, 3, 1}, {0, 2, 3, 1}, {3, 1, 0, 2}, {1, 3, 0, 2}, {3, 0, 1, 2}, {0, 3, 1, 2},
    {1, 0, 3, 2}, {0, 1, 3, 2}, {2, 1, 0, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {0, 1, 2, 3},
};

void ShuffleBlock(const EffectBuffers& b, int32_t x, int32_t y) {
  uint8_t* p[4] = {DstRow(b, y) + 4 * x, DstRow(b, y) + 4 * (x + 1), DstRow(b, y + 1) + 4 * x,
                   DstRow(b, y + 1) + 4 * (x + 1)};
  // Works on the destination after CopyRectRows; the colours are copied out first so the
  // permutation reads the old ones, and alpha stays in place.
  uint8_t colours[4][3];
  for (int i = 0; i < 4; ++i) std::memcpy(colours[i], p[i], 3);
  // Each block draws one number from the shared sequence.
  const uint8_t* order = SCATTER_ORDER[NextScatterRandom() % 24];
  for (int i = 0; i < 4; ++i) std::memcpy(p[i], colours[order[i]], 3);
}

}  // namespace

void EffectScatter(const EffectBuffers& b, int32_t v) {
  if (!Valid(b)) return;
  // Starts from a copy of the rectangle; the passes then shuffle 2 x 2 blocks in the destination.
  CopyRectRows(b);
  const int32_t w = RectWidth(b);
  const int32_t h = RectHeight(b);
  // A pass k at or beyond h - 1 visits no block (and draws no number), so
  // the passes stop there with the same result.
  const int64_t passes = std::min<int64_t>(v / 2, std::max(0, h - 1));
  // Pass k walks blocks from (k, k) right and down, then from the bottom right back left and up;
  // since each block draws a number, this order fixes the permutation of each block. Negative v
  // gives no pass.
  for (int32_t k = 0; k < passes; ++k) {
    for (int32_t y = k; y < h - 1; y += 2)
      for (int32_t x = k; x < w - 1; x += 2) ShuffleBlock(b, x, y);
    const int32_t blocks = (w - k) / 2;  // ceil((w - 1 - k) / 2)
    for (int32_t y = h - 2; y >= k; y -= 2)
      for (int32_t j = 0, x = w - 2 - k; j < blocks; ++j, x -= 2) ShuffleBlock(b, x, y);
  }
}

void EffectWave(const EffectBuffers& b, int32_t v, int32_t u, int32_t mode) {
  if (!Valid(b)) return;
  const int32_t w = RectWidth(b);
  const int32_t h = RectHeight(b);
  // A per-degree factor held in float, so its float rounding carries into every angle.
  const double radians = static_cast<double>(0.017453292f);
  // Mode 1 shifts each row sideways by v * sin((y + u) degrees), mode 2 each column by v * cos((x
  // + u) degrees), mode 3 both; any other mode shifts nothing.
  const bool across = mode == 1 || mode == 3;
  const bool down = mode == 2 || mode == 3;
  auto columnOffset = [&](int64_t x) {
    return down ? static_cast<int64_t>(std::trunc(v * std::cos(static_cast<double>(x + u) * radians))) : 0;
  };
  // The columns' offsets once for all rows (computed in place when the
  // table cannot be had).
  auto* offsets = static_cast<int64_t*>(g_allocate(static_cast<size_t>(w) * sizeof(int64_t)));
  if (offsets != nullptr)
    for (int32_t i = 0; i < w; ++i) offsets[i] = columnOffset(b.rect.x1 + i);
  for (int32_t k = 0; k < h; ++k) {
    const int64_t y = b.rect.y1 + k;
    const int64_t dx =
        across ? static_cast<int64_t>(std::trunc(v * std::sin(static_cast<double>(y + u) * radians))) : 0;
    uint8_t* d = DstRow(b, k);
    for (int32_t i = 0; i < w; ++i, d += 4) {
      const int64_t x = b.rect.x1 + i;
      const int64_t dy = offsets != nullptr ? offsets[i] : columnOffset(x);
      int64_t sx = x + dx - b.rect.x1;
      if (sx < 0) sx = 0;
      if (sx > b.rect.x2) sx = b.rect.x2 - 1;
      if (sx < 0) sx = 0;  // a rectangle ending at column 0
      // The source row is clamped to the rectangle's rows, so shifts past its edge repeat the edge
      // row.
      const int64_t sy = std::clamp<int64_t>(y + dy, b.rect.y1, b.rect.y2);
      std::memcpy(d, SrcAt(b, sx, sy), 4);
    }
  }
  // Freeing null is allowed, covering the case where the table could not be had.
  std::free(offsets);
}

bool EffectSwirl(const EffectBuffers& b, int32_t v) {
  // Returns false only when an allocation fails; invalid buffers return true with nothing drawn.
  if (!Valid(b)) return true;
  const int32_t w = RectWidth(b);
  const int32_t h = RectHeight(b);
  const int32_t cx = w / 2;
  const int32_t cy = h / 2;
  if (g_swirlDistances == nullptr || g_swirlWidth != w || g_swirlHeight != h) {
    std::free(g_swirlDistances);
    // The size is cleared before allocating, so a failed allocation leaves no table claiming to
    // match.
    g_swirlWidth = g_swirlHeight = 0;
    g_swirlDistances =
        static_cast<uint16_t*>(g_allocate(static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(uint16_t)));
    if (g_swirlDistances == nullptr) return false;
    uint16_t* at = g_swirlDistances;
    // Distances from the centre (w / 2, h / 2), truncated and capped at 65535, in row-major order,
    // which the drawing loop below walks with one pointer.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        *at++ = static_cast<uint16_t>(std::min(65535.0, std::trunc(std::hypot(std::abs(x - cx), std::abs(y - cy)))));
    g_swirlWidth = w;
    g_swirlHeight = h;
  }
  // Greater than half the diagonal plus one, so steps covers any pixel's distance from the centre;
  // larger distances would be clamped to the last step anyway.
  const int32_t steps = static_cast<int32_t>(std::trunc((std::hypot(w, h) + 1) * 0.5 + 1));
  int32_t* turns = static_cast<int32_t*>(g_allocate(static_cast<size_t>(steps) * 2 * sizeof(int32_t)));
  if (turns == nullptr) return false;
  int32_t* cosines = turns;
  int32_t* sines = turns + steps;
  double degrees = v / 10.0;
  // The angle falls linearly from v / 10 degrees at the centre by v / (10 * steps) per unit of
  // distance; cosine and sine are kept as truncated multiples of 256.
  const double step = v / (10.0 * steps);
  for (int32_t i = 0; i < steps; ++i) {
    const double a = degrees * 0.017453292519444445;
    cosines[i] = static_cast<int32_t>(std::trunc(256 * std::cos(a)));
    sines[i] = static_cast<int32_t>(std::trunc(256 * std::sin(a)));
    degrees -= step;
  }
  const uint16_t* distance = g_swirlDistances;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = DstRow(b, y);
    for (int32_t x = 0; x < w; ++x, d += 4) {
      const int32_t i = std::min<int32_t>(*distance++, steps - 1);
      const int64_t rx = x - cx;
      const int64_t ry = y - cy;
      // Each pixel takes the source pixel at its offset rotated by the angle of its distance, in
      // 8.8 fixed point and clamped to the rectangle; v = 0 gives cosine 256 and sine 0, a plain
      // copy.
      const int64_t sx = std::clamp<int64_t>(cx + ((-ry * sines[i] + rx * cosines[i]) >> 8), 0, w - 1);
      const int64_t sy = std::clamp<int64_t>(cy + ((rx * sines[i] + ry * cosines[i]) >> 8), 0, h - 1);
      std::memcpy(d, SrcAt(b, b.rect.x1 + sx, b.rect.y1 + sy), 4);
    }
  }
  std::free(turns);
  return true;
}

// ---- Box blurs --------------------------------------------------------------------------

namespace {

// Window averages in single precision: trunc((sum + 0.5) / n) is
// floor(sum / n) while the rounding error (at most 255.5 * 2^-23) stays below
// the half step 0.5 / n, which holds for every n up to this.
constexpr int32_t FLOAT_WINDOW_MAX = 16384;

__m128i LoadPixel(const uint8_t* p) {
  int32_t bits;
  std::memcpy(&bits, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
}

void StorePixel(uint8_t* p, __m128i sums, float inverse) {
  // Multiplies by the reciprocal instead of dividing; the packs saturate, but an average of bytes
  // is already 0..255.
  const __m128 q = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(0.5f)), _mm_set1_ps(inverse));
  const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(q), _mm_setzero_si128());
  const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(p, &bits, 4);
}

// The windows [p - r, p + r] clipped to [0, count - 1]: the count of
// position p.
int32_t WindowCount(int32_t p, int32_t r, int32_t count) {
  // Example: p = 0, r = 2, count = 10 gives min(9, 2) - max(0, -2) + 1 = 3; p = 5 gives 7 - 3 + 1
  // = 5.
  return std::min<int64_t>(count - 1, static_cast<int64_t>(p) + r) - std::max<int64_t>(0, static_cast<int64_t>(p) - r) +
         1;
}

// 1 / n for n = 0..count (entry 0 unused).
float* InverseTable(int32_t count) {
  float* table = static_cast<float*>(g_allocate((static_cast<size_t>(count) + 1) * sizeof(float)));
  if (table == nullptr) return nullptr;
  table[0] = 0;
  for (int32_t n = 1; n <= count; ++n) table[n] = 1.0f / static_cast<float>(n);
  return table;
}

// Averages along each row: w x h pixels from src (rows of srcStride pixels)
// into dst (rows of dstStride pixels), all four channels.
bool BlurAcross(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, int32_t w, int32_t h, int32_t r) {
  // Windows that may hold more than FLOAT_WINDOW_MAX pixels use 64-bit sums and exact division
  // instead of the reciprocal table.
  if (w > FLOAT_WINDOW_MAX) {
    for (int32_t k = 0; k < h; ++k) {
      const uint8_t* s = src + k * srcStride * 4;
      uint8_t* d = dst + k * dstStride * 4;
      int64_t sums[4] = {};
      for (int32_t x = 0; x <= std::min<int64_t>(w - 1, r); ++x)
        for (int c = 0; c < 4; ++c) sums[c] += s[4 * x + c];
      for (int32_t p = 0; p < w; ++p) {
        if (p > 0) {
          if (static_cast<int64_t>(p) + r <= w - 1)
            for (int c = 0; c < 4; ++c) sums[c] += s[4 * (p + r) + c];
          if (static_cast<int64_t>(p) - r - 1 >= 0)
            for (int c = 0; c < 4; ++c) sums[c] -= s[4 * (p - r - 1) + c];
        }
        const int32_t n = WindowCount(p, r, w);
        for (int c = 0; c < 4; ++c) d[4 * p + c] = static_cast<uint8_t>(sums[c] / n);
      }
    }
    return true;
  }
  float* inverse = InverseTable(w);
  if (inverse == nullptr) return false;
  // Clamping r to w keeps p + reach within int32 for huge radii; a window never holds more than w
  // pixels anyway.
  const int32_t reach = static_cast<int32_t>(std::min<int64_t>(r, w));
  for (int32_t k = 0; k < h; ++k) {
    const uint8_t* s = src + k * srcStride * 4;
    uint8_t* d = dst + k * dstStride * 4;
    __m128i sums = _mm_setzero_si128();
    for (int32_t x = 0; x <= std::min(w - 1, reach); ++x) sums = _mm_add_epi32(sums, LoadPixel(s + 4 * x));
    StorePixel(d, sums, inverse[WindowCount(0, reach, w)]);
    // Entering and leaving pixels; the window grows, then slides, then shrinks.
    for (int32_t p = 1; p < w; ++p) {
      const int32_t enter = p + reach;
      const int32_t leave = p - reach - 1;
      if (enter <= w - 1) sums = _mm_add_epi32(sums, LoadPixel(s + 4 * enter));
      if (leave >= 0) sums = _mm_sub_epi32(sums, LoadPixel(s + 4 * leave));
      const int32_t n = std::min(w - 1, enter) - std::max(0, p - reach) + 1;
      StorePixel(d + 4 * p, sums, inverse[n]);
    }
  }
  std::free(inverse);
  return true;
}

// The bytes of 16 lanes widened to four vectors of 32-bit lanes.
void Widen(const uint8_t* bytes, __m128i parts[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i lo = _mm_unpacklo_epi8(v, zero);
  const __m128i hi = _mm_unpackhi_epi8(v, zero);
  parts[0] = _mm_unpacklo_epi16(lo, zero);
  parts[1] = _mm_unpackhi_epi16(lo, zero);
  parts[2] = _mm_unpacklo_epi16(hi, zero);
  parts[3] = _mm_unpackhi_epi16(hi, zero);
}

// Adds a row of `lanes` bytes to the column sums.
void AddRow(int32_t* sums, const uint8_t* row, size_t lanes) {
  size_t i = 0;
  for (; i + 16 <= lanes; i += 16) {
    __m128i parts[4];
    Widen(row + i, parts);
    for (int j = 0; j < 4; ++j) {
      __m128i* at = reinterpret_cast<__m128i*>(sums + i + 4 * j);
      _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), parts[j]));
    }
  }
  for (; i < lanes; ++i) sums[i] += row[i];
}

// One step down: the entering row added to the column sums and the leaving
// one taken off (each when the template says so), then the averages over n
// rows written to out.
template <bool ENTER, bool LEAVE>
void StepRow(int32_t* sums, const uint8_t* enter, const uint8_t* leave, uint8_t* out, size_t lanes, int32_t n) {
  size_t i = 0;
  // Window counts above FLOAT_WINDOW_MAX skip the vector loop, so every lane goes through the
  // integer division below.
  if (n <= FLOAT_WINDOW_MAX) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 inverse = _mm_set1_ps(1.0f / static_cast<float>(n));
    for (; i + 16 <= lanes; i += 16) {
      __m128i in[4], away[4], q[4];
      if (ENTER) Widen(enter + i, in);
      if (LEAVE) Widen(leave + i, away);
      for (int j = 0; j < 4; ++j) {
        __m128i* at = reinterpret_cast<__m128i*>(sums + i + 4 * j);
        __m128i sum = _mm_loadu_si128(at);
        if (ENTER) sum = _mm_add_epi32(sum, in[j]);
        if (LEAVE) sum = _mm_sub_epi32(sum, away[j]);
        // Sums change only when a row enters or leaves; otherwise the same averages are written
        // again.
        if (ENTER || LEAVE) _mm_storeu_si128(at, sum);
        // (sum + 0.5) / n truncated equals sum / n for these counts.
        q[j] = _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sum), half), inverse));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])));
    }
  }
  for (; i < lanes; ++i) {
    if (ENTER) sums[i] += enter[i];
    if (LEAVE) sums[i] -= leave[i];
    out[i] = static_cast<uint8_t>(sums[i] / n);
  }
}

// Averages down each column, as BlurAcross.
bool BlurDown(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, int32_t w, int32_t h, int32_t r) {
  const size_t lanes = static_cast<size_t>(w) * 4;
  // One int32 sum per byte lane of a row, zeroed here since the allocator need not zero it.
  int32_t* sums = static_cast<int32_t*>(g_allocate(lanes * sizeof(int32_t)));
  if (sums == nullptr) return false;
  std::memset(sums, 0, lanes * sizeof(int32_t));
  const int32_t reach = static_cast<int32_t>(std::min<int64_t>(r, h));
  auto row = [&](int32_t k) { return src + static_cast<size_t>(k) * srcStride * 4; };
  for (int32_t y = 0; y <= std::min(h - 1, reach); ++y) AddRow(sums, row(y), lanes);
  StepRow<false, false>(sums, nullptr, nullptr, dst, lanes, WindowCount(0, reach, h));
  for (int32_t p = 1; p < h; ++p) {
    const int32_t enter = p + reach;
    const int32_t leave = p - reach - 1;
    const int32_t n = std::min(h - 1, enter) - std::max(0, p - reach) + 1;
    uint8_t* out = dst + static_cast<size_t>(p) * dstStride * 4;
    // Top rows only gain rows, middle rows gain and lose one each, bottom rows only lose; with a
    // radius of at least h - 1 neither happens after row 0.
    if (enter <= h - 1 && leave >= 0)
      StepRow<true, true>(sums, row(enter), row(leave), out, lanes, n);
    else if (enter <= h - 1)
      StepRow<true, false>(sums, row(enter), nullptr, out, lanes, n);
    else if (leave >= 0)
      StepRow<false, true>(sums, nullptr, row(leave), out, lanes, n);
    else
      StepRow<false, false>(sums, nullptr, nullptr, out, lanes, n);
  }
  std::free(sums);
  return true;
}

enum class BlurKind { COLOUR, SHADOW };

// After the averages: alpha copied from the source (colour blur without
// per-pixel alpha), or the colour cleared (shadow).
void FinishBlur(const EffectBuffers& b, BlurKind kind, uint8_t hasAlpha) {
  // A colour blur with per-pixel alpha keeps its blurred alpha, without it the source alpha is
  // copied back; a shadow keeps only the blurred alpha, with B, G and R set to 0.
  if (kind == BlurKind::COLOUR && hasAlpha != 0) return;
  const int32_t w = RectWidth(b);
  for (int32_t k = 0; k < RectHeight(b); ++k) {
    const uint8_t* s = SrcRow(b, k);
    uint8_t* d = DstRow(b, k);
    if (kind == BlurKind::SHADOW) {
      for (int32_t i = 0; i < w; ++i) d[4 * i] = d[4 * i + 1] = d[4 * i + 2] = 0;
    } else {
      for (int32_t i = 0; i < w; ++i) d[4 * i + 3] = s[4 * i + 3];
    }
  }
}

int32_t Radius(int32_t v) { return v <= 0 ? 1 : v; }

// Across into a scratch picture of the rectangle's size, then down into the
// destination.
bool BlurBoth(const EffectBuffers& b, int32_t v, BlurKind kind, uint8_t hasAlpha) {
  if (!Valid(b)) return true;
  const int32_t w = RectWidth(b);
  const int32_t h = RectHeight(b);
  // A picture of w x h pixels with stride w, kept for this thread when small enough.
  uint8_t* scratch = TakeScratch(static_cast<size_t>(w) * 4 * static_cast<size_t>(h));
  if (scratch == nullptr) return false;
  // The destination is written only by BlurDown, which allocates before writing, so a false result
  // leaves it untouched.
  const bool done = BlurAcross(scratch, w, SrcRow(b, 0), b.src.stride, w, h, Radius(v)) &&
                    BlurDown(b.dst.pixels, b.dst.stride, scratch, w, w, h, Radius(v));
  ReleaseScratch(scratch);
  if (done) FinishBlur(b, kind, hasAlpha);
  return done;
}

}  // namespace

bool EffectBlurHorizontal(const EffectBuffers& b, int32_t v, uint8_t hasAlpha) {
  if (!Valid(b)) return true;
  // One pass straight into the destination, with no scratch picture.
  if (!BlurAcross(b.dst.pixels, b.dst.stride, SrcRow(b, 0), b.src.stride, RectWidth(b), RectHeight(b), Radius(v)))
    return false;
  FinishBlur(b, BlurKind::COLOUR, hasAlpha);
  return true;
}

bool EffectBlurVertical(const EffectBuffers& b, int32_t v, uint8_t hasAlpha) {
  if (!Valid(b)) return true;
  if (!BlurDown(b.dst.pixels, b.dst.stride, SrcRow(b, 0), b.src.stride, RectWidth(b), RectHeight(b), Radius(v)))
    return false;
  FinishBlur(b, BlurKind::COLOUR, hasAlpha);
  return true;
}

bool EffectBlur(const EffectBuffers& b, int32_t v, uint8_t hasAlpha) {
  return BlurBoth(b, v, BlurKind::COLOUR, hasAlpha);
}

bool EffectBlurRunning(const EffectBuffers& b, int32_t v, uint8_t hasAlpha) {
  return BlurBoth(b, v, BlurKind::COLOUR, hasAlpha);
}

// hasAlpha 1 has no effect for a shadow, whose colour is always cleared.
bool EffectShadow(const EffectBuffers& b, int32_t v) { return BlurBoth(b, v, BlurKind::SHADOW, 1); }

bool EffectShadowRunning(const EffectBuffers& b, int32_t v, uint8_t hasAlpha) {
  // Without per-pixel alpha this is a colour blur with the source alpha copied back, not a shadow.
  return hasAlpha != 0 ? EffectShadow(b, v) : EffectBlurRunning(b, v, 0);
}

}  // namespace vt
