#include "images/image_writers.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "common/globals.h"
#include "common/message_box.h"
#include "images/jpeg_decoder.h"  // the library's error exit, shared with the decoder
#include "layers/layer_record.h"
#include "platform/core/console.h"
#include "platform/files/files.h"

// After jpeglib.h, which the decoder's header includes.
#include <jerror.h>

namespace vt {

namespace {

constexpr uint32_t BMP_INFO_SIZE = 40;
constexpr size_t FIRST_OUTPUT_SIZE = 64 * 1024;

bool IsWhole(const BgraPicture& p) { return p.pixels != nullptr && p.width > 0 && p.height > 0; }

const uint8_t* RowOf(const BgraPicture& p, int32_t y) {
  return p.pixels + static_cast<size_t>(y) * static_cast<size_t>(p.width) * 4;
}

// A growing block of output that the libraries write into. Plain data and
// malloc'd, so that a library's long jump leaves nothing behind that
// needs a destructor.
struct OutputBuffer {
  uint8_t* data;
  size_t size;
  size_t capacity;
};

// Room for at least `more` bytes behind size; false when there is no memory.
bool Reserve(OutputBuffer* out, size_t more) {
  if (out->capacity - out->size >= more) return true;
  size_t capacity = std::max(out->capacity, FIRST_OUTPUT_SIZE);
  while (capacity - out->size < more) {
    if (capacity > SIZE_MAX / 2) return false;
    capacity *= 2;
  }
  auto* grown = static_cast<uint8_t*>(std::realloc(out->data, capacity));
  if (grown == nullptr) return false;
  out->data = grown;
  out->capacity = capacity;
  return true;
}

void TakeOutput(OutputBuffer* buffer, std::vector<uint8_t>* out) {
  out->assign(buffer->data, buffer->data + buffer->size);
  std::free(buffer->data);
  *buffer = OutputBuffer{};
}

// ---- PNG -----------------------------------------------------------------

void PngWriteToBuffer(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<OutputBuffer*>(png_get_io_ptr(png));
  if (!Reserve(out, length)) png_error(png, "no memory for the file's bytes");
  std::memcpy(out->data + out->size, data, length);
  out->size += length;
}

void PngFlush(png_structp) {}

// The library's error exit: the message goes to the error console, then the
// long jump back to the writer's recovery point.
[[noreturn]] void PngWriteError(png_structp png, png_const_charp message) {
  plat::WriteErrorLine(std::string("PNG writer: ") + (message != nullptr ? message : ""));
  png_longjmp(png, 1);
}

void PngWriteWarning(png_structp, png_const_charp message) {
  plat::WriteErrorLine(std::string("PNG writer warning: ") + (message != nullptr ? message : ""));
}

// Writes the picture under the library's recovery point. Nothing here has a
// destructor, so that the long jump of a library error skips none; the row
// copy is in a volatile local so that it is freed after the jump.
bool RunPngWrite(png_structp png, png_infop info, const BgraPicture& p, int level, OutputBuffer* buffer) {
  uint8_t* volatile row = nullptr;
  if (setjmp(png_jmpbuf(png)) != 0) {
    std::free(row);
    return false;
  }
  png_set_write_fn(png, buffer, PngWriteToBuffer, PngFlush);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_gAMA(png, info, 1.0 / 2.2);
  png_write_info(png, info);
  // The rows are blue, green, red, alpha; the file's are red, green, blue,
  // alpha.
  png_set_bgr(png);
  const size_t rowBytes = static_cast<size_t>(p.width) * 4;
  if (!p.hasAlpha) {
    row = static_cast<uint8_t*>(std::malloc(rowBytes));
    if (row == nullptr) png_error(png, "no memory for a row");
  }
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* source = RowOf(p, y);
    if (row == nullptr) {
      png_write_row(png, source);
      continue;
    }
    // Without per-pixel alpha every pixel is opaque: alpha 255 in a copy,
    // the picture itself is not touched.
    uint8_t* copy = row;
    std::memcpy(copy, source, rowBytes);
    for (size_t x = 3; x < rowBytes; x += 4) copy[x] = 255;
    png_write_row(png, copy);
  }
  png_write_end(png, info);
  std::free(row);
  row = nullptr;
  return true;
}

// ---- JPEG ----------------------------------------------------------------

// The library's destination: the output buffer, grown as the library fills it.
struct JpegDestination {
  jpeg_destination_mgr manager;  // first, so that the library's pointer is ours
  OutputBuffer* buffer;
};

JpegDestination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<JpegDestination*>(cinfo->dest); }

void OfferRoom(j_compress_ptr cinfo) {
  JpegDestination* d = DestinationOf(cinfo);
  if (!Reserve(d->buffer, FIRST_OUTPUT_SIZE)) {
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  }
  d->manager.next_output_byte = d->buffer->data + d->buffer->size;
  d->manager.free_in_buffer = d->buffer->capacity - d->buffer->size;
}

void JpegInitDestination(j_compress_ptr cinfo) { OfferRoom(cinfo); }

// The room offered is full: count it and offer more.
boolean JpegEmptyBuffer(j_compress_ptr cinfo) {
  JpegDestination* d = DestinationOf(cinfo);
  d->buffer->size = d->buffer->capacity;
  OfferRoom(cinfo);
  return TRUE;
}

void JpegTermDestination(j_compress_ptr cinfo) {
  JpegDestination* d = DestinationOf(cinfo);
  d->buffer->size = d->buffer->capacity - d->manager.free_in_buffer;
}

// Compresses the picture under the recovery point (plain data only, as for
// PNG). The object is made here and destroyed by the caller.
bool RunJpegWrite(jpeg_compress_struct* cinfo, JpegRecovery* recovery, JpegDestination* destination,
                  const BgraPicture& p, int quality) {
  uint8_t* volatile row = nullptr;
  if (setjmp(recovery->jump) != 0) {
    std::free(row);
    return false;
  }
  jpeg_create_compress(cinfo);
  cinfo->dest = &destination->manager;
  cinfo->image_width = static_cast<JDIMENSION>(p.width);
  cinfo->image_height = static_cast<JDIMENSION>(p.height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(p.width) * 3));
  if (row == nullptr) {
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  }
  jpeg_start_compress(cinfo, TRUE);
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* source = RowOf(p, y);
    uint8_t* rgb = row;
    for (int32_t x = 0; x < p.width; ++x) {
      rgb[x * 3] = source[x * 4 + 2];
      rgb[x * 3 + 1] = source[x * 4 + 1];
      rgb[x * 3 + 2] = source[x * 4];
    }
    JSAMPROW rows[1] = {rgb};
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  std::free(row);
  row = nullptr;
  return true;
}

// ---- Files ---------------------------------------------------------------

void ShowCreateError() { ShowMessageBox(nullptr, "File Create Error."); }

// The layer's picture, or an empty one.
BgraPicture PictureOf(const LayerRecord* layer) {
  if (layer == nullptr) return {nullptr, 0, 0, false};
  return {layer->pixels, layer->width, layer->height, layer->hasAlpha != 0};
}

// A path that names no place here (another drive) cannot be created.
bool CanNameFile(const char* path) { return path != nullptr && !plat::ResolveGamePath(path).empty(); }

// Replaces the file with the bytes; -1 after the message box.
int32_t WriteWhole(const char* path, const std::vector<uint8_t>& bytes) {
  const plat::FilePiece piece{bytes.data(), bytes.size()};
  if (plat::ReplaceFile(path, &piece, 1) != 0) {
    ShowCreateError();
    return -1;
  }
  return 0;
}

}  // namespace

bool EncodeBmp(const BgraPicture& p, std::vector<uint8_t>* out) {
  if (!IsWhole(p)) return false;
  const uint64_t rowBytes = (static_cast<uint64_t>(p.width) * 3 + 3) & ~uint64_t{3};
  const uint64_t fileSize = BMP_HEADER_SIZE + rowBytes * static_cast<uint64_t>(p.height);
  if (fileSize > UINT32_MAX) return false;
  out->assign(static_cast<size_t>(fileSize), 0);
  uint8_t* h = out->data();
  h[0] = 'B';
  h[1] = 'M';
  WriteLe32(h + 2, static_cast<uint32_t>(fileSize));
  WriteLe32(h + 10, BMP_HEADER_SIZE);
  WriteLe32(h + 14, BMP_INFO_SIZE);
  WriteLe32(h + 18, static_cast<uint32_t>(p.width));
  WriteLe32(h + 22, static_cast<uint32_t>(p.height));  // positive: the rows go bottom up
  h[26] = 1;                                           // planes
  h[28] = 24;                                          // bits per pixel
  // The rest of the header (compression, image size, resolutions, colour
  // counts) and the rows' padding stay 0.
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* source = RowOf(p, p.height - 1 - y);
    uint8_t* target = h + BMP_HEADER_SIZE + rowBytes * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < p.width; ++x) {
      target[x * 3] = source[x * 4];
      target[x * 3 + 1] = source[x * 4 + 1];
      target[x * 3 + 2] = source[x * 4 + 2];
    }
  }
  return true;
}

bool EncodePng(const BgraPicture& p, int level, std::vector<uint8_t>* out) {
  if (!IsWhole(p)) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, PngWriteWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  OutputBuffer buffer{};
  const bool done = RunPngWrite(png, info, p, std::clamp(level, 0, PNG_MAX_LEVEL), &buffer);
  png_destroy_write_struct(&png, &info);
  if (done) TakeOutput(&buffer, out);
  std::free(buffer.data);
  return done;
}

bool EncodeJpeg(const BgraPicture& p, int quality, std::vector<uint8_t>* out) {
  if (!IsWhole(p)) return false;
  jpeg_compress_struct cinfo{};
  JpegRecovery recovery{};
  cinfo.err = jpeg_std_error(&recovery.manager);
  recovery.manager.error_exit = JpegErrorExit;
  OutputBuffer buffer{};
  JpegDestination destination{};
  destination.manager.init_destination = JpegInitDestination;
  destination.manager.empty_output_buffer = JpegEmptyBuffer;
  destination.manager.term_destination = JpegTermDestination;
  destination.buffer = &buffer;
  const bool done = RunJpegWrite(&cinfo, &recovery, &destination, p, std::clamp(quality, 1, JPEG_MAX_QUALITY));
  jpeg_destroy_compress(&cinfo);
  if (done) TakeOutput(&buffer, out);
  std::free(buffer.data);
  return done;
}

int32_t WriteLayerBmp(const LayerRecord* layer, const char* path) {
  if (!CanNameFile(path)) {
    ShowCreateError();
    return -1;
  }
  std::vector<uint8_t> bytes;
  if (!EncodeBmp(PictureOf(layer), &bytes)) return -1;
  return WriteWhole(path, bytes);
}

int32_t WriteLayerPng(const LayerRecord* layer, const char* path, int level) {
  if (!CanNameFile(path)) {
    ShowCreateError();
    return -1;
  }
  std::vector<uint8_t> bytes;
  if (!EncodePng(PictureOf(layer), level, &bytes)) return -1;
  if (WriteWhole(path, bytes) != 0) return -1;
  return g_quitRequested.load(std::memory_order_relaxed) != 0 ? 1 : 0;
}

int32_t WriteLayerJpeg(const LayerRecord* layer, const char* path, int quality) {
  if (!CanNameFile(path)) {
    ShowCreateError();
    return -1;
  }
  std::vector<uint8_t> bytes;
  if (!IsWhole(PictureOf(layer))) return -1;
  if (!EncodeJpeg(PictureOf(layer), quality, &bytes)) return -2;
  return WriteWhole(path, bytes);
}

}  // namespace vt
