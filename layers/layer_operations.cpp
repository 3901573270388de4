/*
 * Pixel operations between layers' pictures, each reaching layer records through their object
 * nodes and writing one picture. Most place the target's picture at (x, y) on another picture:
 * ClipPlacement finds the covered block, ClipToSource narrows it to any further source, and
 * ReadableSource copies a source first when it shares the written buffer, so reads never see the
 * operation's own writes. Operations that change a picture's size build a new buffer and hand it
 * over with SetLayerImage, while those that keep the size write rows in place. Written layers are
 * marked dirty.
 */
#include "layers/layer_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "layers/dirty_rects.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "script/object_tree.h"

namespace vt {

namespace {

LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

bool HasPicture(const LayerRecord* r) { return r != nullptr && r->pixels != nullptr && r->width > 0 && r->height > 0; }

size_t PictureBytes(const LayerRecord* r) { return static_cast<size_t>(r->width) * 4 * static_cast<size_t>(r->height); }

// The pixels to read from src while dst is written: src's own, or a copy of
// them (kept in `keep`) when both are one buffer.
const uint8_t* ReadableSource(const LayerRecord* src, const LayerRecord* dst, std::vector<uint8_t>& keep) {
  // The copy is made only when both use one buffer, judged by the pixel pointer alone.
  if (dst == nullptr || src->pixels != dst->pixels) return src->pixels;
  keep.assign(src->pixels, src->pixels + PictureBytes(src));
  return keep.data();
}

const uint8_t* PixelAt(const uint8_t* base, int32_t rowPixels, int64_t x, int64_t y) {
  return base + (static_cast<size_t>(y) * static_cast<size_t>(rowPixels) + static_cast<size_t>(x)) * 4;
}
uint8_t* PixelAt(uint8_t* base, int32_t rowPixels, int64_t x, int64_t y) {
  return base + (static_cast<size_t>(y) * static_cast<size_t>(rowPixels) + static_cast<size_t>(x)) * 4;
}

// Rounds toward minus infinity where / rounds toward zero: FloorDiv(-7, 2) gives -4, not -3.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}
// CeilDiv(7, 2) gives 4 and CeilDiv(-7, 2) gives -3.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [lo, hi] to the x for which 0 <= a + c x <= limit - 1.
void NarrowToInside(int64_t a, int64_t c, int64_t limit, int64_t* lo, int64_t* hi) {
  // With no step the position is the same for every x, so the range stays whole or becomes empty
  // (lo past hi) when that position lies outside.
  if (c == 0) {
    if (a < 0 || a >= limit) *lo = *hi + 1;
    return;
  }
  // Solves 0 <= a + c x <= limit - 1 for x; a negative c swaps which bound gives lo. With a = 4 <<
  // 16, c = -65536 and limit 4 << 16, lo becomes CeilDiv(-1, -65536) = 1 and hi becomes
  // FloorDiv(-262144, -65536) = 4.
  if (c > 0) {
    *lo = std::max(*lo, CeilDiv(-a, c));
    *hi = std::min(*hi, FloorDiv(limit - 1 - a, c));
  } else {
    *lo = std::max(*lo, CeilDiv(limit - 1 - a, c));
    *hi = std::min(*hi, FloorDiv(-a, c));
  }
}

// The covered block clipped further to a picture of w x h read at the
// block's source position.
ClipBlock ClipToSource(ClipBlock b, const LayerRecord* r) {
  // A second source smaller than the first shortens the block: a width of 50 read from x 10 of a
  // 40-wide picture leaves 30.
  b.width = std::min(b.width, r->width - b.sourceX);
  b.rows = std::min(b.rows, r->height - b.sourceY);
  return b;
}

bool Empty(const ClipBlock& b) { return b.width <= 0 || b.rows <= 0; }

// A cleared buffer of width x height (the failures reported); null then.
uint8_t* NewClearedPicture(int32_t width, int32_t height) {
  // Only height is checked here, since AllocImageBuffer turns away widths above the limit itself,
  // with the same box and error.
  if (height > IMAGE_MAX_SIDE && width <= IMAGE_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), width, height);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  uint8_t* p = AllocImageBuffer(nullptr, width, height, nullptr);
  // AllocImageBuffer clears only the spare bytes; the picture's bytes are cleared here.
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
  return p;
}

// The node an operation that may write elsewhere writes: second when n
// asks for it and second is a layer, else the target itself.
ObjectNode* WrittenNode(ObjectNode* target, ObjectNode* second, int32_t n) {
  // A nonzero n whose second node has no record falls back to writing the target.
  return n != 0 && RecordOf(second) != nullptr ? second : target;
}

// The rows of the rectangle (left, top)-(right, bottom) of src (row length
// srcRow) to dst (row length right - left + 1); rows may overlap forward.
void CopyRows(uint8_t* dst, const uint8_t* src, int32_t srcRow, int32_t left, int32_t top, int32_t right,
              int32_t bottom) {
  const int32_t w = right - left + 1;
  for (int32_t y = top; y <= bottom; ++y)
    g_pixelOps.CopyBytes(PixelAt(dst, w, 0, y - top), PixelAt(src, srcRow, left, y), static_cast<size_t>(w) * 4);
}

}  // namespace

// Clips a sw x sh picture placed at (x, y) on a dw x dh one. With dw = 100, sw = 30 and x = -10:
// x0 = 0 and x1 = 20, so 20 columns from source column 10 land at column 0. A placement wholly
// outside gives width or rows 0, with positions clamped into the pictures.
ClipBlock ClipPlacement(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int64_t x, int64_t y) {
  const int64_t x0 = std::max<int64_t>(0, x);
  const int64_t y0 = std::max<int64_t>(0, y);
  const int64_t x1 = std::min<int64_t>(dw, x + sw);
  const int64_t y1 = std::min<int64_t>(dh, y + sh);
  ClipBlock b{};
  b.destX = static_cast<int32_t>(std::min<int64_t>(x0, dw));
  b.destY = static_cast<int32_t>(std::min<int64_t>(y0, dh));
  b.sourceX = static_cast<int32_t>(std::clamp<int64_t>(x0 - x, 0, sw));
  b.sourceY = static_cast<int32_t>(std::clamp<int64_t>(y0 - y, 0, sh));
  b.width = static_cast<int32_t>(std::max<int64_t>(x1 - x0, 0));
  b.rows = static_cast<int32_t>(std::max<int64_t>(y1 - y0, 0));
  return b;
}

// Steps are 16.16 fixed point, 65536 being 1. Right angles get exact steps; any other angle is
// truncated toward zero, so 45 degrees gives 46340 for both.
void RotationSteps(int32_t t, int32_t* c, int32_t* s) {
  switch (t) {
    case 0:
      *c = 65536, *s = 0;
      return;
    case 90:
      *c = 0, *s = 65536;
      return;
    case 180:
      *c = -65536, *s = 0;
      return;
    case 270:
      *c = 0, *s = -65536;
      return;
    default: {
      const double r = t * 3.1415926535 / 180.0;
      *c = static_cast<int32_t>(65536.0 * std::cos(r));
      *s = static_cast<int32_t>(65536.0 * std::sin(r));
    }
  }
}

void RotatePixels(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t t, int32_t mode) {
  // Any other mode writes nothing.
  if (mode != ROTATE_FILL_UNCOVERED && mode != ROTATE_COVERED_ONLY) return;
  int32_t c = 0, s = 0;
  RotationSteps(t, &c, &s);
  // Rotation turns about (width / 2, height / 2), halved as integers.
  const int64_t cx = width / 2, cy = height / 2;
  const int64_t limitX = int64_t{width} << 16, limitY = int64_t{height} << 16;
  // Right angles fill uncovered pixels in either mode.
  const bool fillUncovered = mode == ROTATE_FILL_UNCOVERED || t == 90 || t == 270;
  const auto* in = reinterpret_cast<const uint32_t*>(src);
  for (int32_t y = 0; y < height; ++y) {
    // The 16.16 source position of (x, y) is (ax + c x, ay + s x): the
    // covered x form one run, found by division instead of per pixel.
    const int64_t ax = (cx << 16) - c * cx - s * (y - cy);
    const int64_t ay = (cy << 16) - s * cx + c * (y - cy);
    int64_t lo = 0, hi = width - 1;
    NarrowToInside(ax, c, limitX, &lo, &hi);
    NarrowToInside(ay, s, limitY, &lo, &hi);
    auto* row = reinterpret_cast<uint32_t*>(dst) + static_cast<size_t>(y) * static_cast<size_t>(width);
    // With fillUncovered off, a row with no covered pixel is left as it was.
    if (lo > hi) {
      if (fillUncovered) std::memset(row, 0, static_cast<size_t>(width) * 4);
      continue;
    }
    if (fillUncovered) {
      std::memset(row, 0, static_cast<size_t>(lo) * 4);
      std::memset(row + hi + 1, 0, static_cast<size_t>(width - 1 - hi) * 4);
    }
    // Inside the run both positions lie in 0..(side << 16) - 1.
    auto px = static_cast<int32_t>(ax + c * lo);
    auto py = static_cast<int32_t>(ay + s * lo);
    // With no vertical step the whole run reads one source row; at c = 65536 it is a straight
    // copy.
    if (s == 0) {
      const uint32_t* srcRow = in + static_cast<size_t>(py >> 16) * static_cast<size_t>(width);
      if (c == 65536) {
        std::memcpy(row + lo, srcRow + (px >> 16), static_cast<size_t>(hi - lo + 1) * 4);
        continue;
      }
      for (int64_t x = lo; x <= hi; ++x, px += c) row[x] = srcRow[px >> 16];
      continue;
    }
    for (int64_t x = lo; x <= hi; ++x, px += c, py += s)
      row[x] = in[static_cast<size_t>(py >> 16) * static_cast<size_t>(width) + static_cast<size_t>(px >> 16)];
  }
}

// Rotates the target's picture by angle degrees, into the target or, when n is 1 or more and
// second is a layer, into second; the angle is reduced to 0..359, so -90 becomes 270. A second
// layer already of the same size is written in place; otherwise a new cleared picture replaces the
// destination's.
int32_t RotateLayer(ObjectNode* target, ObjectNode* second, int32_t, int32_t, int32_t, int32_t, int32_t angle,
                    int32_t n, int32_t mode) {
  LayerRecord* source = RecordOf(target);
  if (!HasPicture(source)) return 0;
  const int32_t width = source->width, height = source->height;
  int32_t t = angle % 360;
  if (t < 0) t += 360;
  const bool intoSecond = n >= 1 && RecordOf(second) != nullptr;
  LayerRecord* dest = intoSecond ? RecordOf(second) : source;
  ObjectNode* destNode = intoSecond ? second : target;
  // Turns that are not multiples of 180 can leave uncovered pixels, so the result has alpha; 0 and
  // 180 keep the target's flag.
  const uint8_t alpha = angle % 180 != 0 ? 1 : source->hasAlpha;
  std::vector<uint8_t> keep;
  const bool inPlace = intoSecond && dest->pixels != nullptr && dest->width == width && dest->height == height;
  if (inPlace) {
    RotatePixels(dest->pixels, ReadableSource(source, dest, keep), width, height, t, mode);
  } else {
    uint8_t* out = NewClearedPicture(width, height);
    if (out == nullptr) return -1;
    // The target is read directly even when it is the destination: its buffer is freed only by
    // SetLayerImage, after the rotation.
    RotatePixels(out, source->pixels, width, height, t, mode);
    SetLayerImage(dest, out, width, height, dest->hasAlpha);
  }
  dest->hasAlpha = alpha;
  MarkLayerDirty(destNode);
  return 0;
}

namespace {

// Runs row(d, s, width) on each row of target's picture placed at (x, y)
// on second's, s read from a copy when both are one buffer. Without both
// pictures nothing happens; otherwise second has alpha from now on, and is
// marked dirty when any row ran.
template <typename Row>
int32_t ForEachPlacedRow(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, Row row) {
  LayerRecord* src = RecordOf(target);
  LayerRecord* dst = RecordOf(second);
  if (!HasPicture(dst) || !HasPicture(src)) return 0;
  const ClipBlock b = ClipPlacement(dst->width, dst->height, src->width, src->height, x, y);
  // Set before the empty check, so a placement wholly outside still gives second alpha.
  dst->hasAlpha = 1;
  if (Empty(b)) return 0;
  std::vector<uint8_t> keep;
  const uint8_t* in = ReadableSource(src, dst, keep);
  for (int32_t r = 0; r < b.rows; ++r)
    row(PixelAt(dst->pixels, dst->width, b.destX, b.destY + r), PixelAt(in, src->width, b.sourceX, b.sourceY + r),
        b.width);
  MarkLayerDirty(second);
  return 0;
}

int32_t DrawOver(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, bool scaled) {
  const LayerRecord* src = RecordOf(target);
  const LayerRecord* dst = RecordOf(second);
  if (!HasPicture(dst) || !HasPicture(src)) return 0;
  const int32_t opacity = src->opacity;
  const int32_t under = dst->opacity;
  // Unscaled drawing at opacity 0 changes nothing and is skipped; scaled drawing runs at any
  // opacity.
  if (!scaled && opacity == 0) return 0;
  return ForEachPlacedRow(target, second, x, y, [&](uint8_t* d, const uint8_t* s, int32_t width) {
    const size_t bytes = static_cast<size_t>(width) * 4;
    // Opacity 256 picks the kernel without an opacity factor; the scaled kernels also take
    // second's own opacity.
    if (!scaled) {
      if (opacity == 256)
        g_pixelOps.AlphaOver(d, s, bytes);
      else
        g_pixelOps.AlphaOverOpacity(d, s, opacity, bytes);
    } else if (opacity == 256) {
      g_pixelOps.AlphaOverScaled(d, s, under, bytes);
    } else {
      g_pixelOps.AlphaOverTwoFactors(d, s, under, opacity, bytes);
    }
  });
}

}  // namespace

int32_t DrawLayerOver(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
  return DrawOver(target, second, x, y, false);
}

int32_t DrawLayerOverScaled(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
  return DrawOver(target, second, x, y, true);
}

// Crossfades the target's and second's pictures, both read at the same source position, into
// third's picture at (x, y).
int32_t CrossfadeLayers(ObjectNode* target, ObjectNode* second, ObjectNode* third, int32_t x, int32_t y, int32_t,
                        int32_t, int32_t position, int32_t) {
  LayerRecord* first = RecordOf(target);
  LayerRecord* other = RecordOf(second);
  LayerRecord* out = RecordOf(third);
  if (!HasPicture(out) || !HasPicture(first)) return 0;
  ClipBlock b = ClipPlacement(out->width, out->height, first->width, first->height, x, y);
  out->hasAlpha = 1;
  if (!HasPicture(other)) return 0;
  b = ClipToSource(b, other);
  if (Empty(b)) return 0;
  // The fade weight runs 0..256: position 127 gives 128, 255 and above give 256, and -1 or below
  // gives 0.
  const int32_t t = std::max(0, position < 256 ? position + 1 : 256);
  std::vector<uint8_t> keepFirst, keepOther;
  const uint8_t* a = ReadableSource(first, out, keepFirst);
  const uint8_t* c = ReadableSource(other, out, keepOther);
  const size_t bytes = static_cast<size_t>(b.width) * 4;
  for (int32_t r = 0; r < b.rows; ++r)
    g_pixelOps.Crossfade(PixelAt(out->pixels, out->width, b.destX, b.destY + r),
                         PixelAt(a, first->width, b.sourceX, b.sourceY + r),
                         PixelAt(c, other->width, b.sourceX, b.sourceY + r), t, bytes);
  MarkLayerDirty(third);
  return 0;
}

void BuildRuleRamp(int32_t a, int32_t softness) { BuildRuleRamp(a, softness, 256); }

void RuleBlendRow(const uint8_t* targetRow, const uint8_t* secondRow, const uint8_t* ruleRow, uint8_t* outRow,
                  size_t byteCount) {
  // Only whole pixels: trailing bytes short of 4 are left as they were.
  for (size_t p = 0; p + 4 <= byteCount; p += 4) {
    const int32_t w = RuleRampTable[ruleRow[p]];
    // The rule pixel's first byte picks one weight for all four channels, out of 256 for the first
    // picture: 256 gives f, and 0 or 1 copies second's pixel. With f = 200, s = 100 and w = 128
    // the channel is 100 - (-12800 >> 8) = 150.
    if (w > 1) {
      for (size_t k = 0; k < 4; ++k) {
        const int32_t f = targetRow[p + k], s = secondRow[p + k];
        outRow[p + k] = static_cast<uint8_t>(s - ((w * (s - f)) >> 8));
      }
    } else {
      std::memcpy(outRow + p, secondRow + p, 4);
    }
  }
}

// Moves from the target's picture to second's through third's rule picture, writing fourth's
// picture at (x, y).
int32_t RuleTransitionLayers(ObjectNode* target, ObjectNode* second, ObjectNode* third, ObjectNode* fourth, int32_t x,
                             int32_t y, int32_t, int32_t, int32_t progress, int32_t softness, int32_t) {
  LayerRecord* from = RecordOf(target);
  LayerRecord* to = RecordOf(second);
  LayerRecord* rule = RecordOf(third);
  LayerRecord* out = RecordOf(fourth);
  if (!HasPicture(out) || !HasPicture(from)) return 0;
  ClipBlock b = ClipPlacement(out->width, out->height, from->width, from->height, x, y);
  out->hasAlpha = 1;
  // Progress is capped at 255: 0 copies from, 255 copies to, and any other value blends through
  // the rule.
  const int32_t p = std::min(progress, 255);
  const bool copyFrom = p == 0;
  const bool copyTo = !copyFrom && 256 - p <= 1;
  if (!copyFrom) {
    // Each picture the chosen case reads narrows the block; a missing one ends the call without
    // marking anything.
    if (!HasPicture(to)) return 0;
    b = ClipToSource(b, to);
  }
  if (!copyFrom && !copyTo) {
    if (!HasPicture(rule)) return 0;
    b = ClipToSource(b, rule);
  }
  if (Empty(b)) return 0;
  std::vector<uint8_t> keepFrom, keepTo, keepRule;
  // A blended pixel reads from's bytes at its own place before it writes
  // them: written over in place (the usual transition into the picture it
  // starts from), from needs no copy.
  const bool fromInPlace = !copyFrom && !copyTo && from->pixels == out->pixels && from->width == out->width &&
                           b.sourceX == b.destX && b.sourceY == b.destY;
  const uint8_t* f = fromInPlace ? from->pixels : ReadableSource(from, out, keepFrom);
  const uint8_t* s = copyFrom ? nullptr : ReadableSource(to, out, keepTo);
  const uint8_t* k = copyFrom || copyTo ? nullptr : ReadableSource(rule, out, keepRule);
  // Built before the rows because RuleBlendRow reads RuleRampTable.
  if (k != nullptr) BuildRuleRamp(256 - p, softness);
  const size_t bytes = static_cast<size_t>(b.width) * 4;
  for (int32_t r = 0; r < b.rows; ++r) {
    uint8_t* o = PixelAt(out->pixels, out->width, b.destX, b.destY + r);
    const int32_t sy = b.sourceY + r;
    if (copyFrom) {
      g_pixelOps.CopyBytes(o, PixelAt(f, from->width, b.sourceX, sy), bytes);
    } else if (copyTo) {
      g_pixelOps.CopyBytes(o, PixelAt(s, to->width, b.sourceX, sy), bytes);
    } else {
      RuleBlendRow(PixelAt(f, from->width, b.sourceX, sy), PixelAt(s, to->width, b.sourceX, sy),
                   PixelAt(k, rule->width, b.sourceX, sy), o, bytes);
    }
  }
  MarkLayerDirty(fourth);
  return 0;
}

namespace {

int32_t KeepPixels(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, bool keepEqual) {
  // With keepEqual, second's pixel stays where it equals the target's and becomes 0 elsewhere;
  // otherwise it becomes the target's pixel where they differ and 0 where they are equal.
  return ForEachPlacedRow(target, second, x, y, [keepEqual](uint8_t* dp, const uint8_t* sp, int32_t width) {
    auto* d = reinterpret_cast<uint32_t*>(dp);
    const auto* s = reinterpret_cast<const uint32_t*>(sp);
    if (keepEqual) {
      for (int32_t i = 0; i < width; ++i) d[i] = d[i] == s[i] ? d[i] : 0;
    } else {
      for (int32_t i = 0; i < width; ++i) d[i] = d[i] == s[i] ? 0 : s[i];
    }
  });
}

}  // namespace

int32_t KeepDifferingPixels(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
  return KeepPixels(target, second, x, y, false);
}

int32_t KeepMatchingPixels(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t, int32_t) {
  return KeepPixels(target, second, x, y, true);
}

// Crops the target's picture to the box of pixels with nonzero alpha on the sides that sides
// selects. With opaque pixels only in columns 3..5 and rows 2..4 of a 10 x 10 picture and sides
// TRIM_LEFT | TRIM_TOP, the result keeps columns 3..9 and rows 2..9, which is 7 x 8.
int32_t TrimToContent(ObjectNode* target, ObjectNode* second, int32_t n, int32_t sides) {
  LayerRecord* src = RecordOf(target);
  ObjectNode* destNode = WrittenNode(target, second, n);
  LayerRecord* dst = RecordOf(destNode);
  if (!HasPicture(src)) return 0;
  // Marked first at the old size; the new-buffer path marks again at the new size.
  MarkLayerDirty(destNode);
  const int32_t w = src->width, h = src->height;
  int32_t top = h, bottom = -1, left = w, right = -1;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = PixelAt(src->pixels, w, 0, y);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < w; ++x) {
      if (row[4 * x + 3] != 0) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return 0;  // nothing opaque: nothing to trim to
  if ((sides & TRIM_TOP) == 0) top = 0;
  if ((sides & TRIM_BOTTOM) == 0) bottom = h - 1;
  if ((sides & TRIM_LEFT) == 0) left = 0;
  if ((sides & TRIM_RIGHT) == 0) right = w - 1;
  const int32_t newW = right - left + 1, newH = bottom - top + 1;
  // A different layer already of the result's size is written in place; the target itself always
  // gets a new buffer.
  if (dst != src && HasPicture(dst) && dst->width == newW && dst->height == newH) {
    // Rows move forward only, so a buffer shared with the target copies safely.
    CopyRows(dst->pixels, src->pixels, w, left, top, right, bottom);
    dst->hasAlpha = src->hasAlpha;
    return 0;
  }
  uint8_t* out = NewClearedPicture(newW, newH);
  if (out == nullptr) return -1;
  CopyRows(out, src->pixels, w, left, top, right, bottom);
  SetLayerImage(dst, out, newW, newH, src->hasAlpha);
  MarkLayerDirty(destNode);
  return 0;
}

// block is in src coordinates and may reach outside src: the part inside is copied, and a negative
// x1 or y1 becomes the offset in dst. A block x1 of -10 copies source column 0 to destination
// column 10; an x1 of 5 copies column 5 to column 0.
void CopyClippedBlock(PictureView dst, ConstPictureView src, const LayerRect& block) {
  const int64_t x0 = std::max<int64_t>(0, block.x1), x1 = std::min<int64_t>(src.width - 1, block.x2);
  const int64_t y0 = std::max<int64_t>(0, block.y1), y1 = std::min<int64_t>(src.height - 1, block.y2);
  if (x1 < x0 || y1 < y0) return;
  const int64_t dx = std::max<int64_t>(0, -block.x1), dy = std::max<int64_t>(0, -block.y1);
  const size_t bytes = static_cast<size_t>(x1 - x0 + 1) * 4;
  for (int64_t y = y0; y <= y1; ++y) g_pixelOps.CopyBytes(dst.At(dx, dy + (y - y0)), src.At(x0, y), bytes);
}

int32_t AddCanvasMargins(ObjectNode* target, ObjectNode* second, int32_t n, int32_t left, int32_t right, int32_t top,
                         int32_t bottom) {
  LayerRecord* src = RecordOf(target);
  ObjectNode* destNode = WrittenNode(target, second, n);
  LayerRecord* dst = RecordOf(destNode);
  if (!HasPicture(src)) return 0;
  MarkLayerDirty(destNode);
  // Margins may be negative, which crops: left = -5 with right = 0 on a 20-wide picture gives 15.
  // Summed in 64 bits, so huge margins cannot wrap past the checks.
  const int64_t newW = int64_t{left} + src->width + right;
  const int64_t newH = int64_t{top} + src->height + bottom;
  if (newW <= 0 || newH <= 0) {
    ShowMessageBox("", SysText("リサイズ後のサイズが不正です。"));
    return -1;
  }
  if (newW > IMAGE_MAX_SIDE || newH > IMAGE_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"),
                   static_cast<int32_t>(std::min<int64_t>(newW, INT32_MAX)),
                   static_cast<int32_t>(std::min<int64_t>(newH, INT32_MAX)));
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  const auto w = static_cast<int32_t>(newW), h = static_cast<int32_t>(newH);
  uint8_t* out = AllocImageBuffer(nullptr, w, h, nullptr);
  if (out == nullptr) return -1;
  // Added margins show TRANSPARENT_PIXEL_COLOR, whose alpha is 0.
  g_pixelOps.FillPixels(out, static_cast<size_t>(w) * 4 * static_cast<size_t>(h), TRANSPARENT_PIXEL_COLOR);
  // Only pure cropping keeps the flag; any added margin brings transparent pixels, so the result
  // has alpha.
  const uint8_t alpha = left <= 0 && right <= 0 && top <= 0 && bottom <= 0 ? src->hasAlpha : 1;
  // The block is the new canvas expressed in the source's coordinates.
  CopyClippedBlock(Picture(out, w, h), Picture(src->pixels, src->width, src->height),
                   {-int64_t{left}, -int64_t{top}, int64_t{src->width} - 1 + right, int64_t{src->height} - 1 + bottom});
  SetLayerImage(dst, out, w, h, alpha);
  MarkLayerDirty(destNode);
  return 0;
}

}  // namespace vt
