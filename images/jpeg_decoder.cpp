#include "images/jpeg_decoder.h"

#include <jerror.h>

#include <algorithm>
#include <cstdlib>

#include "images/image_buffer.h"
#include "common/errors.h"
#include "data/resources.h"

namespace vt {

JpegMemorySource g_jpegMemorySource = {};

namespace {

const JOCTET END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

// Rows asked of the library at a time.
constexpr int ROWS_PER_READ = 16;

// What ReadJpegPicture made. Plain data: it crosses the library's long jump.
struct JpegPicture {
  int32_t result;  // DecodeJpeg's result
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  uint8_t tooLarge;  // a side above 8192: reported as 100091
};

// Decodes g_jpegMemorySource under the recovery point. Nothing here has a
// destructor, so that the long jump of a library error skips none; what
// must be freed after the jump is in volatile locals.
JpegPicture ReadJpegPicture(const char* displayName) {
  jpeg_decompress_struct cinfo;
  JpegRecovery recovery;
  jpeg_source_mgr* volatile source = nullptr;
  uint8_t* volatile pixels = nullptr;
  // The error manager is in place before the object is made: making it can
  // fail too.
  cinfo.err = jpeg_std_error(&recovery.manager);
  recovery.manager.error_exit = JpegErrorExit;
  cinfo.mem = nullptr;  // nothing to destroy until the object is made
  if (setjmp(recovery.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    std::free(source);
    std::free(pixels);
    return {-2, nullptr, 0, 0, 0};
  }
  jpeg_create_decompress(&cinfo);

  source = static_cast<jpeg_source_mgr*>(std::malloc(sizeof(jpeg_source_mgr)));
  if (source == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return {-2, nullptr, 0, 0, 0};
  }
  source->init_source = JpegInitSource;
  source->fill_input_buffer = JpegFillFromMemory;
  source->skip_input_data = JpegSkipInMemory;
  source->resync_to_restart = jpeg_resync_to_restart;
  source->term_source = JpegTermSource;
  source->next_input_byte = nullptr;
  source->bytes_in_buffer = 0;
  cinfo.src = source;

  jpeg_read_header(&cinfo, TRUE);
  // Four components (CMYK, YCCK) have no meaning as a BGRA picture.
  const bool fourComponents = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // The size is checked before the library sizes its buffers by it.
  const bool tooLarge = cinfo.image_width > static_cast<JDIMENSION>(IMAGE_MAX_SIDE) ||
                        cinfo.image_height > static_cast<JDIMENSION>(IMAGE_MAX_SIDE);
  if (fourComponents || tooLarge) {
    jpeg_destroy_decompress(&cinfo);
    std::free(source);
    return {fourComponents ? -2 : -3, nullptr, 0, 0, static_cast<uint8_t>(!fourComponents)};
  }
  // The library writes the pixels as blue, green, red, 255 straight into
  // the picture's rows, from colour and from grey files alike.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);

  const auto width = static_cast<int32_t>(cinfo.output_width);
  const auto height = static_cast<int32_t>(cinfo.output_height);
  pixels = AllocImageBuffer(nullptr, width, height, displayName);
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    std::free(source);
    return {-3, nullptr, 0, 0, 0};
  }
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  JSAMPROW rows[ROWS_PER_READ];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(ROWS_PER_READ, cinfo.output_height - first);
    for (JDIMENSION k = 0; k < count; ++k) rows[k] = pixels + static_cast<size_t>(first + k) * rowBytes;
    jpeg_read_scanlines(&cinfo, rows, count);
  }
  // The data ran out while the library still needed it (it warned and made
  // up the rest): no picture. A file that lacks only its end marker passes.
  if (g_jpegMemorySource.ranOut != 0 && recovery.manager.num_warnings > 0) {
    jpeg_destroy_decompress(&cinfo);
    std::free(source);
    std::free(pixels);
    return {-2, nullptr, 0, 0, 0};
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(source);
  return {0, pixels, width, height, 0};
}

}  // namespace

void ResetJpegDecoder() { g_jpegMemorySource = {}; }

void JpegInitSource(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = g_jpegMemorySource.data;
  cinfo->src->bytes_in_buffer = 0;
}

boolean JpegFillFromMemory(j_decompress_ptr cinfo) {
  JpegMemorySource& memory = g_jpegMemorySource;
  if (memory.served == 0 && memory.length > 0) {
    cinfo->src->next_input_byte = memory.data;
    cinfo->src->bytes_in_buffer = memory.length;
  } else {
    // The data has run out: the library gets an end of image and ends the
    // picture instead of reading the file again.
    cinfo->src->next_input_byte = END_OF_IMAGE;
    cinfo->src->bytes_in_buffer = sizeof END_OF_IMAGE;
    memory.ranOut = 1;
  }
  memory.served = 1;
  return TRUE;
}

void JpegSkipInMemory(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  if (g_jpegMemorySource.served == 0) JpegFillFromMemory(cinfo);
  if (static_cast<unsigned long>(count) > source->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

void JpegErrorExit(j_common_ptr cinfo) {
  // The manager is the first member of its JpegRecovery.
  auto* recovery = reinterpret_cast<JpegRecovery*>(cinfo->err);
  std::longjmp(recovery->jump, 1);
}

int32_t DecodeJpeg(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  if (ReadLocatedFile(location, displayName) != 0) return -1;
  g_jpegMemorySource = {location->data, location->size, 0, 0};
  const JpegPicture picture = ReadJpegPicture(displayName);
  std::free(location->data);
  location->data = nullptr;
  ResetJpegDecoder();
  if (picture.tooLarge != 0) ReportErrorFormat(ERROR_IMAGE_TOO_LARGE, 1, displayName);
  if (picture.result != 0) return picture.result;
  SetLayerImage(layer, picture.pixels, picture.width, picture.height, 0);
  return 0;
}

}  // namespace vt
