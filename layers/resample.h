// Resampling: a rectangle of a layer's picture resized into a new picture,
// replacing the layer's own or filling a second layer. Five methods: nearest
// neighbour (mode 10), bilinear (21), bicubic (31), 2 x 2 supersampled
// bilinear (41) and Lanczos-2 (51). The image operation command calls
// ResizeLayerRegion; the resamplers are public so that tests and benchmarks
// reach each one on plain buffers.
//
// Every method writes its destination in bands of rows that depend only on
// read-only tables built before the bands run, so the bands go to the
// worker pool and give the same bytes on any number of workers.
//
// Buffers are layer buffers: width * 4 * height bytes of BGRA, one spare row
// and 4 spare bytes (zero), which the bilinear samples read at weight 0.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/picture.h"
#include "pixels/scalers.h"

namespace vt {

struct ObjectNode;

inline constexpr int32_t RESIZE_NEAREST = 10;
inline constexpr int32_t RESIZE_BILINEAR = 21;
inline constexpr int32_t RESIZE_BICUBIC = 31;
inline constexpr int32_t RESIZE_SUPERSAMPLE = 41;
inline constexpr int32_t RESIZE_LANCZOS = 51;

// Resizes the rectangle (x0, y0)-(x1, y1) (1/100 pixel, inclusive corners)
// of the target's picture to W / 100 x H / 100 pixels (W, H in 1/100 pixel)
// with the method of the mode's low byte, into the second layer when
// intoSecond is set, else into the target. The second layer keeps its
// buffer when it already has the new size, or when its keepBuffer is set
// and both sides shrink, unless it is the target or shares its record; any
// other destination gets a new buffer and the source's per-pixel-alpha
// flag. A mode without a method leaves the picture cleared; Lanczos
// resamples the whole source picture whatever the rectangle. Returns 0, or
// -1 after a report: a new side of 0 pixels (104030), a side above 8192 (the
// oversize box and 100010), no memory (104030); the destination is then
// unchanged. A missing layer, record or source picture gives -1 without a
// report.
int32_t ResizeLayerRegion(ObjectNode* target, ObjectNode* second, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          int32_t width100, int32_t height100, int32_t intoSecond, int32_t mode);

// Bicubic (a = -1) from the rectangle (x0, y0)-(x1, y1) in pixels into
// dstWidth x dstHeight; integer tables only. Source positions outside the
// picture leave cleared rows and columns; a tap outside the picture's bytes
// is left out, so taps beyond the left or right edge read the neighbouring
// row. The destination's size is its view's; its stride must be its width,
// as the source's.
void ResampleBicubic(PictureView dst, ConstPictureView src, PixelRect rect);
void ResampleBicubic(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t srcWidth,
                     int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);

// Each destination pixel the average of four bilinear samples on a grid of
// doubled density; rectangle and destination size (width100, height100) in
// 1/100 pixel. Rows and columns whose samples would leave the source
// picture are cleared.
void ResampleSupersample(uint8_t* dst, ConstPictureView src, const ScaleGeometry& geometry);
void ResampleSupersample(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t srcWidth, int32_t srcHeight, int32_t width100, int32_t height100);

// Lanczos-2 of the whole source picture in two passes (across, then down)
// through a temporary picture. Shrinking widens the window to 2 / scale
// source pixels; enlarging keeps it at 2. 0, or -1 after reporting 104030 when the
// temporary picture or the weights cannot be allocated; dst is then
// untouched.
int32_t ResampleLanczos(uint8_t* dst, const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                        int32_t dstHeight);

// The weights of one Lanczos pass, as the resampler builds them.
struct LanczosWeights {
  double scale = 0;        // destination over source size; centre of index i = i / scale
  double filterScale = 0;  // min(scale, 1): the window's spacing of the taps
  double support = 0;      // 2 / filterScale, in source pixels
  int32_t taps = 0;        // weights per destination index
  int32_t count = 0;       // destination indices: the destination size + 1
  // weights[t * count + i]: tap t of destination index i, in 1/65536.
  int32_t* weights = nullptr;
  size_t capacity = 0;  // entries allocated
};
// Fills the weights of the pass across (horizontal) or down; the table
// grows as needed. false when it cannot (nothing reported).
bool BuildLanczosWeights(LanczosWeights& table, bool horizontal, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                         int32_t dstHeight);
void FreeLanczosWeights(LanczosWeights& table);
// The Lanczos window of radius 2, and sin(pi x) / (pi x) with pi rounded to
// single precision.
double Lanczos2(double x);
double Sinc(double x);

// The tables of the integer methods, built once on first use and read-only
// afterwards. Bicubic kernel: entry k = trunc(256 c(k / 256)), k = 0..512.
const int32_t* BicubicKernelTable();
// Tap distances in 1/256 pixel: [m * 256 + f] = |256 (m - 1) - f|.
const int32_t* BicubicTapDistanceTable();

// Test seam: the allocator of the Lanczos temporary picture and weights
// (std::malloc by default; null restores it).
void SetResampleAllocator(void* (*allocate)(size_t));

void ResetResample();

}  // namespace vt
