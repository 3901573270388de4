// JPEG pictures through libjpeg, fed from the file's bytes in memory by a
// source manager of ours; the library writes the rows as blue, green, red,
// 255 straight into the picture. Library errors long-jump back to the
// decoder through JpegErrorExit. The memory source and the error exit also serve
// the image sheets' frames and the JPEG writer.
#pragma once
#include <csetjmp>
#include <cstdint>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// The bytes of the JPEG being decoded, set by whoever decodes one from
// memory. One JPEG operation runs at a time, on the frame thread.
struct JpegMemorySource {
  const uint8_t* data;
  size_t length;
  uint8_t served;  // the library has had the bytes
  uint8_t ranOut;  // it asked for more after the end and got an end-of-image marker
};
extern JpegMemorySource g_jpegMemorySource;
// No JPEG being read.
void ResetJpegDecoder();

// The library's error manager with the recovery point right behind it,
// where JpegErrorExit looks for it.
struct JpegRecovery {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// The image decoder of JPEG files: 0, -1 (the file was not read), -2 (a
// library error, a CMYK picture, data that ran out before the picture was
// whole, no memory for the source manager) or -3
// (a side above 8192, reported as 100091, or no memory for the picture).
// The loader reports 100210 for every failure.
int32_t DecodeJpeg(ResourceLocation* location, LayerRecord* layer, const char* displayName);

// The source manager's operations over g_jpegMemorySource.
void JpegInitSource(j_decompress_ptr cinfo);
// The whole file at the first call; after that an end-of-image marker
// (the library then ends the picture; ranOut records it).
boolean JpegFillFromMemory(j_decompress_ptr cinfo);
// A skip past the end of the file is the library's error.
void JpegSkipInMemory(j_decompress_ptr cinfo, long count);
void JpegTermSource(j_decompress_ptr cinfo);
// Long-jumps to the JpegRecovery whose manager the object's err points to.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo);

}  // namespace vt
