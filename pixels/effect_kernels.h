// The pixel kernels of the image effects, on 32-bit BGRA pictures
// (pixels/picture.h). Each reads the rectangle (x1, y1)-(x2, y2) (corners
// inclusive) of a source picture and writes the result for source pixel
// (x, y) at (x - x1, y - y1) of the destination picture. The two in-place
// kernels (threshold, fill) change the rectangle of one picture. ApplyImageEffect (layers/image_effects.h) picks
// the kernel and the buffers; tests and benchmarks call the kernels on plain
// buffers.
//
// Every kernel checks its arguments once: a rectangle that is empty or not
// inside the source, or a result larger than the destination, leaves the
// destination untouched. Where a result channel is "copied", it is the byte
// of the same source pixel.
//
// The effects that the engine defines over the whole picture (mirror, flip,
// mosaic, scatter, swirl) treat the rectangle as the picture: on the whole
// picture that is the defined result, and on a part they reverse, shuffle
// or turn that part's own pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/picture.h"

namespace vt {

// Source and destination of a kernel.
struct EffectBuffers {
  PictureView dst;
  ConstPictureView src;
  PixelRect rect;  // inside the source
};

// Tone changes (B, G, R; alpha copied).
// c + v - 128, clamped to 0..255 (128 leaves the picture unchanged).
void EffectBrightness(const EffectBuffers& b, int32_t v);
// 255 - c.
void EffectNegative(const EffectBuffers& b);
// v = 0xRRGGBB, each byte 128 neutral: above 128 moves the channel toward
// 255, below toward 0, by (byte - 128) / 128 of the distance (truncated).
void EffectColourBalance(const EffectBuffers& b, int32_t v);
// A grey of luma weights 117, 601, 306 (of 1024) tinted brown.
void EffectSepia(const EffectBuffers& b);
// In place: B + G + R at least 3v makes the pixel's colour white, else black;
// alpha unchanged.
void EffectThreshold(PictureView picture, PixelRect rect, int32_t v);

// Fills, in place over the rectangle: mode 1 the opaque colour v & 0xFFFFFF,
// mode 2 the alpha v & 0xFF (colours kept), mode 3 the pixel v. Returns the
// picture's new per-pixel-alpha flag (modes 2 and 3: 1 when the new alpha is
// below 255 or the rectangle is not the whole picture, else 0), or -1 when
// the flag stays as it is (mode 1, another mode, or nothing filled).
int32_t EffectFill(PictureView picture, PixelRect rect, uint32_t v, int32_t mode);

// Geometry (alpha moves with the pixel).
// Output column k takes the rectangle's column x2 - k.
void EffectMirror(const EffectBuffers& b);
// Output row k takes the rectangle's row y2 - k.
void EffectFlipVertical(const EffectBuffers& b);
// The rectangle's rows as they are.
void CopyRectRows(const EffectBuffers& b);
// Blocks of e x e pixels (e = v, 1 when v is 0 or less) on a grid through
// the rectangle's centre (x1 + w / 2, y1 + h / 2), clipped to the rectangle;
// each block's B, G, R become its averages (truncated), alpha kept.
void EffectMosaic(const EffectBuffers& b, int32_t v);
// floor(v / 2) passes that shuffle the colours of 2 x 2 blocks by the
// scatter generator; alpha stays with its position.
void EffectScatter(const EffectBuffers& b, int32_t v);
// Waves of amplitude v and phase u (degrees): mode 1 shifts rows
// horizontally by trunc(v sin(y + u)), mode 2 columns vertically by
// trunc(v cos(x + u)), mode 3 both. Other modes copy the rectangle.
void EffectWave(const EffectBuffers& b, int32_t v, int32_t u, int32_t mode);
// Turns the rectangle about its centre by v / 10 degrees, the turn falling
// linearly to nearly 0 at the corners. false when the distance table cannot
// be allocated (nothing written).
bool EffectSwirl(const EffectBuffers& b, int32_t v);

// Box blurs of radius r = v (1 when v is 0 or less): each channel the
// truncated average of the window [p - r, p + r] clipped to the rectangle.
// hasAlpha 1 averages all four channels; 0 averages B, G, R and copies
// alpha. All keep running sums, so the cost does not grow with the radius.
// Each returns false when its scratch (sums, the picture between the two
// passes) cannot be allocated; nothing is written then.
bool EffectBlurHorizontal(const EffectBuffers& b, int32_t v, uint8_t hasAlpha);
bool EffectBlurVertical(const EffectBuffers& b, int32_t v, uint8_t hasAlpha);
// Horizontal, then vertical over the horizontal result.
bool EffectBlur(const EffectBuffers& b, int32_t v, uint8_t hasAlpha);
// The same result as EffectBlur.
bool EffectBlurRunning(const EffectBuffers& b, int32_t v, uint8_t hasAlpha);
// Black with the alpha blurred both ways, whatever the flag.
bool EffectShadow(const EffectBuffers& b, int32_t v);
// EffectShadow with hasAlpha 1, EffectBlurRunning (colour, alpha copied)
// with 0.
bool EffectShadowRunning(const EffectBuffers& b, int32_t v, uint8_t hasAlpha);

// The scatter's generator: x := x * 214013 + 2531011, each number
// (x >> 16) & 0x7FFF; seed 1 after ResetImageEffects.
int32_t NextScatterRandom();

// The saturation kernel on any pair of pictures: the rectangle of the
// source at level (0 grey, 128 unchanged, 256 doubled) into the destination
// at (0, 0). The image effects and the GPU capture use it.
void SaturateRect(const EffectBuffers& b, int32_t level);
// The same on plain buffers: the source srcWidth x srcHeight, the
// destination rows dstStride pixels long, dstHeight rows.
void SaturateRect(uint8_t* dst, const uint8_t* src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t srcWidth,
                  int32_t srcHeight, int32_t dstStride, int32_t dstHeight, int32_t level);

// Test seam: the allocator of the scratch pictures and the swirl's distance
// table (std::malloc by default; null restores it).
void SetEffectScratchAllocator(void* (*allocate)(size_t));

// Back to the start: the scatter's generator at seed 1, the swirl's
// distance table freed, the kept scratch dropped, the scratch allocator
// restored.
void ResetImageEffects();

}  // namespace vt
