// The processor's picture scalers: nearest neighbour and bilinear, on the
// calling thread or in bands on the worker pool. The presenter scales the
// composed frame into the frame buffer with them, the resize of layers
// re-uses them, and the map builders here are shared by both.
//
// Pictures are 32-bit BGRA, rows without padding. A source buffer carries
// one spare row and four spare bytes (as every layer buffer does, zeroed):
// the bilinear blends read the right and lower neighbour of the last column
// and row with weight 0. Destination pixels outside the source are cleared.
//
// Every call builds its own maps, so two threads may scale at once (the
// worker pool serialises their bands).
#pragma once
#include <cstdint>

#include "pixels/picture.h"

namespace vt {

// Where a scaler reads and the size it makes: the source rectangle (corners
// inclusive) and the destination's width and height. Nearest neighbour
// works in pixels; the bilinear methods in 1/100 pixel, the rectangle's
// corners falling on the first and last output pixel and the destination
// having width / 100 x height / 100 pixels.
struct ScaleGeometry {
  PixelRect source;
  int32_t width = 0;
  int32_t height = 0;
};

// The fraction table: entry f = clamp(trunc((f - 128) * 1.25 + 128), 0,
// 255). It pushes a bilinear blend toward the nearer pixel; the bilinear
// scalers pass every column fraction (ScaleBilinear the row fractions too)
// and the resize's supersampling every fraction through it.
const uint8_t* ScaleFractionTable();

// The bilinear position of output index `index` in 1/256 pixel, relative to
// floor(origin / 100): with span = end - origin and t = trunc(256 (origin
// mod 100) / 100), (256 index + t) span / divisor when extent < span, else
// t + 256 index span / divisor (64-bit, truncating). divisorExtent - 100 is
// the divisor, 100 where that is 0; origin, end, extent and divisorExtent
// are in 1/100 pixel. The scalers pass divisorExtent = extent; the doubled
// grid of supersampling passes 2 x extent.
int64_t ScalePosition(int32_t origin, int32_t end, int32_t extent, int32_t divisorExtent, int64_t index);

// The scalers take the destination's first pixel and the source picture
// (whose stride must be its width) with the geometry; the forms with the
// numbers one by one call them.

// Nearest neighbour over the worker pool (job JOB_SCALE_NEAREST): the source
// rectangle (x0, y0)-(x1, y1) (pixels, inclusive) onto the whole destination
// of destinationWidth x destinationHeight pixels.
void ScaleNearestThreaded(uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry);
void ScaleNearestThreaded(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                          int32_t destinationHeight);

// Bilinear on the calling thread: the source from (x0, y0) to (x1, y1) (1/100
// pixel, the corners fall on the first and last output pixel) onto
// destinationWidth x destinationHeight (1/100 pixel; the destination has
// destinationWidth / 100 x destinationHeight / 100 pixels). Row and column
// fractions go through the fraction table.
void ScaleBilinear(uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry);
void ScaleBilinear(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight);
// The same over the worker pool (job JOB_SCALE_BILINEAR): only the column
// fractions go through the table and the workers blend each row with their
// own arithmetic, so the result differs slightly in the vertical direction.
void ScaleBilinearThreaded(uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry);
void ScaleBilinearThreaded(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                           int32_t destinationHeight);

}  // namespace vt
