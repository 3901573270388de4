#include "images/jpeg_glue.h"

// After jpeglib.h.
#include <jerror.h>

namespace vt {

JpegMemorySource g_jpegMemorySource = {};

namespace {

const JOCTET END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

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

}  // namespace vt
