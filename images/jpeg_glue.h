// The glue between libjpeg and the images' JPEG code: a source manager that
// feeds the library the bytes of one JPEG in memory, and the error exit that
// long-jumps back to the caller's recovery point. The JPEG decoder, the image
// sheets' frame decoder and the JPEG writer share it. It brings in
// <jpeglib.h>: only the images' own sources include it, never a header.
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

// The bytes of the JPEG being decoded, set by whoever decodes one from
// memory. One JPEG operation runs at a time, on the frame thread.
struct JpegMemorySource {
  const uint8_t* data;
  size_t length;
  uint8_t served;  // the library has had the bytes
  uint8_t ranOut;  // it asked for more after the end and got an end-of-image marker
};
extern JpegMemorySource g_jpegMemorySource;

// The library's error manager with the recovery point right behind it,
// where JpegErrorExit looks for it.
struct JpegRecovery {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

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
