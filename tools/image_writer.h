// Our writers of PNG and JPEG files for tests, fuzz seeds, benchmarks and
// the demo, over libpng and libjpeg: every colour type and bit depth of PNG
// (palette with transparency, grey at 1 to 16 bits, 16-bit colour, Adam7
// interlacing, a gamma chunk), and JPEG in grey, colour (any chroma
// sampling, baseline or progressive, restart intervals) and CMYK.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vt::tools {

// PNG colour types.
inline constexpr int PNG_GREY = 0;
inline constexpr int PNG_RGB = 2;
inline constexpr int PNG_PALETTE = 3;
inline constexpr int PNG_GREY_ALPHA = 4;
inline constexpr int PNG_RGBA = 6;

// Samples per pixel of a PNG colour type (palette: one index).
int PngChannels(int colourType);

struct PngDescription {
  int32_t width = 0;
  int32_t height = 0;
  int colourType = PNG_RGBA;
  int bitDepth = 8;  // 1, 2, 4, 8 or 16, as the colour type allows
  bool interlaced = false;
  // width * height * PngChannels samples, row by row, each below 2^bitDepth
  // (R, G, B, A order; palette indexes for PNG_PALETTE).
  std::vector<uint16_t> samples;
  std::vector<std::array<uint8_t, 3>> palette;  // RGB entries (PNG_PALETTE)
  std::vector<uint8_t> paletteAlpha;            // tRNS: alpha of the first entries
  std::optional<double> gamma;                  // gAMA: the file's gamma (0.45455 is the usual)
  int compressionLevel = 6;
};

// The file's bytes.
std::vector<uint8_t> WritePng(const PngDescription& png);
// An 8-bit RGBA (or RGB, without alpha) PNG of BGRA pixels.
std::vector<uint8_t> WritePngFromBgra(int32_t width, int32_t height, const std::vector<uint8_t>& bgra, bool withAlpha,
                                      int compressionLevel = 6);

// JPEG colour models.
inline constexpr int JPEG_GREY = 1;
inline constexpr int JPEG_RGB = 3;
inline constexpr int JPEG_CMYK = 4;

struct JpegDescription {
  int32_t width = 0;
  int32_t height = 0;
  int components = JPEG_RGB;
  std::vector<uint8_t> samples;  // width * height * components, interleaved, row by row
  int quality = 90;
  // Sampling factors of the luma against the chroma: 2, 2 is 4:2:0; 2, 1 is
  // 4:2:2; 1, 1 is 4:4:4.
  int hSampling = 2;
  int vSampling = 2;
  bool progressive = false;
  int restartRows = 0;  // a restart marker every so many MCU rows; 0 none
};

std::vector<uint8_t> WriteJpeg(const JpegDescription& jpeg);
// A colour JPEG of BGRA pixels (alpha dropped).
std::vector<uint8_t> WriteJpegFromBgra(int32_t width, int32_t height, const std::vector<uint8_t>& bgra,
                                       int quality = 90, int hSampling = 2, int vSampling = 2);

// A picture to encode: smooth gradients with some detail, so that sizes and
// decoding times are like those of drawn game images; alpha varies over the
// picture (fully transparent, partial and opaque areas) when withAlpha.
std::vector<uint8_t> TestPatternBgra(int32_t width, int32_t height, bool withAlpha, uint32_t seed = 1);

}  // namespace vt::tools
