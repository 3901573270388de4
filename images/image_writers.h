// Writing a layer's picture as a file other programs open: a 24-bit BMP, an
// RGBA PNG (libpng) or an RGB JPEG (libjpeg). The file command saves a
// layer through WriteLayerBmp, WriteLayerPng and WriteLayerJpeg; the
// encoders beside them turn any BGRA picture into the file's bytes in
// memory, for tests and tools that want a snapshot.
//
// A file is written whole or not at all: the bytes are made in memory first
// and then replace the file through a temporary file beside it. The layer
// is only read; a layer without per-pixel alpha is written with alpha 255
// from a copy of each row.
#pragma once
#include <cstdint>
#include <vector>

namespace vt {

struct LayerRecord;

inline constexpr int PNG_DEFAULT_LEVEL = 5;
inline constexpr int PNG_MAX_LEVEL = 9;
inline constexpr int JPEG_DEFAULT_QUALITY = 90;
inline constexpr int JPEG_MAX_QUALITY = 100;
inline constexpr uint32_t BMP_HEADER_SIZE = 54;

// A picture to encode: BGRA rows top to bottom, stride width * 4.
struct BgraPicture {
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  bool hasAlpha;  // false: every alpha byte is taken as 255
};

// The encoders: true with the file's bytes in *out, false when the picture
// is empty (a side below 1 or no pixels) or the library failed.
bool EncodeBmp(const BgraPicture& picture, std::vector<uint8_t>* out);
// level is clamped to 0..9.
bool EncodePng(const BgraPicture& picture, int level, std::vector<uint8_t>* out);
// quality is clamped to 1..100.
bool EncodeJpeg(const BgraPicture& picture, int quality, std::vector<uint8_t>* out);

// The writers: 0 when the file is written. A file that cannot be made shows
// "File Create Error." in a message box without caption and gives -1; a
// layer without a picture gives -1; a library error gives -1 (PNG) or -2
// (JPEG); the PNG writer gives 1 when a quit has been requested by then.
// The path is a game path (platform/files/files.h); the file is replaced whole.
int32_t WriteLayerBmp(const LayerRecord* layer, const char* path);
int32_t WriteLayerPng(const LayerRecord* layer, const char* path, int level);
int32_t WriteLayerJpeg(const LayerRecord* layer, const char* path, int quality);

}  // namespace vt
