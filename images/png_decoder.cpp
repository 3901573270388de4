#include "images/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "common/errors.h"
#include "data/resources.h"
#include "images/png_fast.h"
#include "layers/layer_image.h"
#include "pixels/pixel_ops.h"

namespace vt {

namespace {

// The bytes being decoded and the running read offset. One PNG decode runs
// at a time, on the frame thread.
struct PngReadState {
  const uint8_t* data;
  size_t size;
  size_t offset;
};
PngReadState g_pngReadState = {};

// Set by tests and benchmarks: every file through libpng.
bool g_pngLibpngOnly = false;
// Whether the last decode's picture came from the fast way.
bool g_pngDecodedFast = false;

// libpng's read function: count bytes at the running offset into
// destination. A read past the end of the file is the library's error.
void PngReadFromMemory(png_structp png, png_bytep destination, size_t count) {
  PngReadState& state = g_pngReadState;
  if (count > state.size - state.offset) png_error(png, "read past the end of the file");
  g_pixelOps.CopyBytes(destination, state.data + state.offset, count);
  state.offset += count;
}

// The screen gamma the file's gamma is corrected for, a single-precision 2.2
// widened to double.
constexpr double SCREEN_GAMMA = static_cast<double>(2.2f);

enum class PngOutcome : uint8_t { DONE, DAMAGED, TOO_LARGE, NO_BUFFER };

// What ReadPngPicture made. Plain data: it crosses the library's long jump.
struct PngPicture {
  PngOutcome outcome;
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  uint8_t hasAlpha;
};

// Reads the picture under the library's recovery point. Nothing here has a
// destructor, so that the long jump of a library error skips none; what
// must be freed after the jump is in volatile locals.
PngPicture ReadPngPicture(png_structp png, png_infop info, const char* displayName) {
  uint8_t* volatile pixels = nullptr;
  if (setjmp(png_jmpbuf(png)) != 0) {
    std::free(pixels);
    return {PngOutcome::DAMAGED, nullptr, 0, 0, 0};
  }
  g_pngReadState.offset = 0;
  png_set_read_fn(png, nullptr, PngReadFromMemory);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  if (width > static_cast<png_uint_32>(IMAGE_MAX_SIDE) || height > static_cast<png_uint_32>(IMAGE_MAX_SIDE)) {
    return {PngOutcome::TOO_LARGE, nullptr, 0, 0, 0};
  }

  if (colourType == PNG_COLOR_TYPE_PALETTE || (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) ||
      png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_expand(png);
  }
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (colourType != PNG_COLOR_TYPE_GRAY_ALPHA && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  double fileGamma = 0;
  if (png_get_gAMA(png, info, &fileGamma) != 0) png_set_gamma(png, SCREEN_GAMMA, fileGamma);
  // libpng 1.6 lays out the rows of an interlaced file when the info is
  // updated, so the passes are asked for before that.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const auto w = static_cast<int32_t>(width);
  const auto h = static_cast<int32_t>(height);
  pixels = AllocImageBuffer(nullptr, w, h, displayName);
  if (pixels == nullptr) return {PngOutcome::NO_BUFFER, nullptr, 0, 0, 0};
  const uint8_t hasAlpha = colourType == PNG_COLOR_TYPE_GRAY_ALPHA || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int pass = 0; pass < passes; ++pass)
    for (int32_t y = 0; y < h; ++y) png_read_row(png, pixels + static_cast<size_t>(y) * rowBytes, nullptr);
  return {PngOutcome::DONE, pixels, w, h, hasAlpha};
}

PngPicture ReadWithLibpng(const uint8_t* data, size_t size, const char* displayName) {
  g_pngReadState = {data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  PngPicture picture = {PngOutcome::DAMAGED, nullptr, 0, 0, 0};
  if (info != nullptr) picture = ReadPngPicture(png, info, displayName);
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  g_pngReadState = {};
  return picture;
}

// The common files the fast way; the rest, and whatever it declines, libpng.
PngPicture ReadPng(uint8_t* data, size_t size, const char* displayName) {
  if (!g_pngLibpngOnly) {
    const PngFastPicture fast = DecodePngFast(data, size, displayName);
    g_pngDecodedFast = fast.outcome == PngFastOutcome::DONE;
    if (fast.outcome == PngFastOutcome::DONE)
      return {PngOutcome::DONE, fast.pixels, fast.width, fast.height, fast.hasAlpha};
    if (fast.outcome == PngFastOutcome::NO_BUFFER) return {PngOutcome::NO_BUFFER, nullptr, 0, 0, 0};
  }
  return ReadWithLibpng(data, size, displayName);
}

}  // namespace

void ResetPngDecoder() {
  g_pngReadState = {};
  g_pngLibpngOnly = false;
  g_pngDecodedFast = false;
}

void SetPngLibpngOnly(bool libpngOnly) { g_pngLibpngOnly = libpngOnly; }

bool PngDecodedFast() { return g_pngDecodedFast; }

int32_t DecodePng(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  if (ReadLocatedFile(location, displayName) != 0) return 1;
  g_pngDecodedFast = false;
  const PngPicture picture = ReadPng(location->data, location->size, displayName);
  std::free(location->data);
  location->data = nullptr;

  switch (picture.outcome) {
    case PngOutcome::DONE:
      SetLayerImage(layer, picture.pixels, picture.width, picture.height, picture.hasAlpha);
      return 0;
    case PngOutcome::DAMAGED:
      ReportError(ERROR_PNG_DAMAGED, 1);
      return 1;
    case PngOutcome::TOO_LARGE:
      ReportErrorFormat(ERROR_IMAGE_TOO_LARGE, 1, displayName);
      return 1;
    case PngOutcome::NO_BUFFER:
      break;  // AllocImageBuffer reported
  }
  return 1;
}

}  // namespace vt
