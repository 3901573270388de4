#include "layers/jpeg_decoder.h"

#include <jerror.h>

#include <cstdlib>

#include "common/engine_settings.h"
#include "layers/cpu_features.h"
#include "layers/image_buffer.h"
#include "runtime/errors.h"
#include "runtime/resources.h"

namespace vt {

JpegMemorySource g_jpegMemorySource = {};

namespace {

const JOCTET END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

// Room the row buffer has beyond its pixels.
constexpr JDIMENSION ROW_SLACK = 16;

// What ReadJpegPicture made. Plain data: it crosses the library's long jump.
struct JpegPicture {
  int32_t result;  // DecodeJpeg's result
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  uint8_t tooLarge;  // a side above 8192: reported as 100091
};

// Colour rows: R, G, B become B, G, R, 255. Widths that are a multiple of 4
// take four pixels a step (where the SSE kernels are allowed), others one;
// both give the same bytes.
void ConvertColourRow(const uint8_t* rgb, uint8_t* bgra, size_t width) {
  const bool byFour = width % 4 == 0 && g_cpuFeatures.sse != 0 && g_engineSettings.sseKernels != 0;
  if (byFour) {
    for (size_t i = 0; i < width; i += 4, rgb += 12, bgra += 16) {
      for (size_t k = 0; k < 4; ++k) {
        bgra[4 * k] = rgb[3 * k + 2];
        bgra[4 * k + 1] = rgb[3 * k + 1];
        bgra[4 * k + 2] = rgb[3 * k];
        bgra[4 * k + 3] = 0xFF;
      }
    }
    return;
  }
  for (size_t i = 0; i < width; ++i, rgb += 3, bgra += 4) {
    bgra[0] = rgb[2];
    bgra[1] = rgb[1];
    bgra[2] = rgb[0];
    bgra[3] = 0xFF;
  }
}

// Any other component count: the pixel's first component as grey.
void ConvertGreyRow(const uint8_t* row, size_t components, uint8_t* bgra, size_t width) {
  for (size_t i = 0; i < width; ++i, row += components, bgra += 4) {
    bgra[0] = bgra[1] = bgra[2] = row[0];
    bgra[3] = 0xFF;
  }
}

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
  jpeg_start_decompress(&cinfo);
  const JDIMENSION rowLength = cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components) + ROW_SLACK;
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, rowLength, 1);

  const auto width = static_cast<int32_t>(cinfo.output_width);
  const auto height = static_cast<int32_t>(cinfo.output_height);
  pixels = AllocImageBuffer(nullptr, width, height, displayName);
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    std::free(source);
    return {-3, nullptr, 0, 0, 0};
  }
  const size_t components = static_cast<size_t>(cinfo.output_components);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, row, 1);
    uint8_t* out = pixels + static_cast<size_t>(y) * rowBytes;
    if (components == 3)
      ConvertColourRow(row[0], out, static_cast<size_t>(width));
    else
      ConvertGreyRow(row[0], components, out, static_cast<size_t>(width));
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
  g_jpegMemorySource = {};
  if (picture.tooLarge != 0) ReportErrorFormat(ERROR_IMAGE_TOO_LARGE, 1, displayName);
  if (picture.result != 0) return picture.result;
  SetLayerImage(layer, picture.pixels, picture.width, picture.height, 0);
  return 0;
}

}  // namespace vt
