// JPEG pictures through libjpeg, fed from the file's bytes in memory by a
// source manager of ours (images/jpeg_glue.h); the library writes the rows
// as blue, green, red, 255 straight into the picture. Library errors
// long-jump back to the decoder.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// No JPEG being read.
void ResetJpegDecoder();

// The image decoder of JPEG files: 0, -1 (the file was not read), -2 (a
// library error, a CMYK picture, data that ran out before the picture was
// whole, no memory for the source manager) or -3
// (a side above 8192, reported as 100091, or no memory for the picture).
// The loader reports 100210 for every failure.
int32_t DecodeJpeg(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
