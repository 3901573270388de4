/*
 * Encodes pictures to PNG or JPEG bytes in memory through libpng and libjpeg, and makes BGRA test
 * pictures. WritePng packs each row of 16-bit samples to the file's bit depth, and libpng writes
 * into a vector through AppendToVector. WriteJpeg has libjpeg write to a memory buffer and copies
 * it out. The FromBgra helpers reorder BGRA pixels into the sample order each description expects,
 * and TestPatternBgra makes input for them.
 */
#include "tools/image_writer.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace vt::tools {
namespace {

// This is libpng's write callback: the io pointer is the output vector set by png_set_write_fn,
// and each chunk is appended to it.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The output is a vector, so there is nothing to flush.
void NoFlush(png_structp) {}

// Our own descriptions are always valid: a library error here is a fault of
// the caller, and ends the tool.
[[noreturn]] void PngWriteFailed(png_structp, png_const_charp message) {
  std::fprintf(stderr, "PNG writer: %s\n", message);
  std::abort();
}

// One row of samples packed at the bit depth (big-endian, as PNG stores).
void PackRow(const uint16_t* samples, size_t count, int bitDepth, uint8_t* out) {
  if (bitDepth == 16) {
    for (size_t i = 0; i < count; ++i) {
      out[2 * i] = static_cast<uint8_t>(samples[i] >> 8);
      out[2 * i + 1] = static_cast<uint8_t>(samples[i]);
    }
    return;
  }
  if (bitDepth == 8) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(samples[i]);
    return;
  }
  const size_t perByte = 8 / static_cast<size_t>(bitDepth);
  // Clears the row's bytes, rounding up (5 samples at 2 bits take 2 bytes), because the samples
  // below are ORed in.
  std::memset(out, 0, (count + perByte - 1) / perByte);
  const unsigned mask = (1u << bitDepth) - 1;
  for (size_t i = 0; i < count; ++i) {
    // Each byte fills from its high bits: at depth 2, i % 4 of 0, 1, 2, 3 gives shifts 6, 4, 2, 0.
    const unsigned shift = static_cast<unsigned>(8 - bitDepth * static_cast<int>(i % perByte + 1));
    out[i / perByte] |= static_cast<uint8_t>((samples[i] & mask) << shift);
  }
}

}  // namespace

int PngChannels(int colourType) {
  switch (colourType) {
    case PNG_GREY_ALPHA:
      return 2;
    case PNG_RGB:
      return 3;
    case PNG_RGBA:
      return 4;
    // Grey and palette both have one sample per pixel, and any unlisted type also counts as one.
    default:
      return 1;
  }
}

std::vector<uint8_t> WritePng(const PngDescription& d) {
  std::vector<uint8_t> out;
  // Errors call PngWriteFailed, which aborts instead of returning, so no recovery point is set
  // here.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteFailed, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_compression_level(png, d.compressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(d.width), static_cast<png_uint_32>(d.height), d.bitDepth,
               d.colourType, d.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const auto& entry : d.palette) palette.push_back(png_color{entry[0], entry[1], entry[2]});
  // PLTE is written only with a non-empty palette; tRNS then gives alpha to as many leading
  // entries as paletteAlpha holds.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!d.paletteAlpha.empty()) {
    png_set_tRNS(png, info, d.paletteAlpha.data(), static_cast<int>(d.paletteAlpha.size()), nullptr);
  }
  if (d.gamma) png_set_gAMA(png, info, *d.gamma);
  png_write_info(png, info);

  // Row bytes round bits up: 3 pixels of 1-bit grey are 3 bits, so 1 byte; 3 pixels of 16-bit RGB
  // are 144 bits, so 18 bytes.
  const size_t samplesPerRow = static_cast<size_t>(d.width) * static_cast<size_t>(PngChannels(d.colourType));
  const size_t rowBytes = (samplesPerRow * static_cast<size_t>(d.bitDepth) + 7) / 8;
  std::vector<uint8_t> packed(rowBytes * static_cast<size_t>(d.height));
  std::vector<png_bytep> rows(static_cast<size_t>(d.height));
  for (size_t y = 0; y < rows.size(); ++y) {
    PackRow(d.samples.data() + y * samplesPerRow, samplesPerRow, d.bitDepth, packed.data() + y * rowBytes);
    rows[y] = packed.data() + y * rowBytes;
  }
  // With Adam7 set in the header, png_write_image builds the passes itself from these full rows.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> WritePngFromBgra(int32_t width, int32_t height, const std::vector<uint8_t>& bgra, bool withAlpha,
                                      int compressionLevel) {
  PngDescription d;
  d.width = width;
  d.height = height;
  d.colourType = withAlpha ? PNG_RGBA : PNG_RGB;
  d.compressionLevel = compressionLevel;
  // bgra must hold width * height * 4 bytes; byte 3 of each pixel is copied only when withAlpha.
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  d.samples.reserve(pixels * (withAlpha ? 4 : 3));
  for (size_t i = 0; i < pixels; ++i) {
    d.samples.push_back(bgra[4 * i + 2]);
    d.samples.push_back(bgra[4 * i + 1]);
    d.samples.push_back(bgra[4 * i]);
    if (withAlpha) d.samples.push_back(bgra[4 * i + 3]);
  }
  return WritePng(d);
}

std::vector<uint8_t> WriteJpeg(const JpegDescription& d) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  // The default error exit of jpeg_std_error ends the process, so no recovery path is set.
  cinfo.err = jpeg_std_error(&error);  // the library's own exit: our descriptions are valid
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(d.width);
  cinfo.image_height = static_cast<JDIMENSION>(d.height);
  cinfo.input_components = d.components;
  // Any component count other than grey or CMYK is encoded as RGB.
  cinfo.in_color_space = d.components == JPEG_GREY ? JCS_GRAYSCALE : d.components == JPEG_CMYK ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, d.quality, TRUE);
  // Sampling factors apply only to colour: luma takes hSampling and vSampling, and both chroma
  // components take 1, so 2, 2 gives 4:2:0.
  if (d.components == JPEG_RGB) {
    cinfo.comp_info[0].h_samp_factor = d.hSampling;
    cinfo.comp_info[0].v_samp_factor = d.vSampling;
    for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  if (d.progressive) jpeg_simple_progression(&cinfo);
  // These settings are written after jpeg_set_defaults, which would reset them. A value of 0
  // writes no restart markers.
  cinfo.restart_in_rows = d.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(d.width) * static_cast<size_t>(d.components);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Each call writes one scanline, which starts at next_scanline * stride in the interleaved
    // samples.
    JSAMPROW row = const_cast<JSAMPROW>(d.samples.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocated the buffer, so it is copied into the vector and then released with
  // free.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> WriteJpegFromBgra(int32_t width, int32_t height, const std::vector<uint8_t>& bgra, int quality,
                                       int hSampling, int vSampling) {
  JpegDescription d;
  d.width = width;
  d.height = height;
  d.quality = quality;
  d.hSampling = hSampling;
  d.vSampling = vSampling;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Three samples per pixel: alpha is dropped and B and R are swapped.
  d.samples.resize(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    d.samples[3 * i] = bgra[4 * i + 2];
    d.samples[3 * i + 1] = bgra[4 * i + 1];
    d.samples[3 * i + 2] = bgra[4 * i];
  }
  return WriteJpeg(d);
}

std::vector<uint8_t> TestPatternBgra(int32_t width, int32_t height, bool withAlpha, uint32_t seed) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // A linear congruential generator starts from seed, so the same seed always gives the same
  // picture.
  uint32_t state = seed * 2654435761u + 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // The top 4 bits of each step give noise of 0 to 15. It is added to blue and, doubled, XORed
      // into green.
      const uint32_t noise = (state >> 24) & 15;
      uint8_t* p = &out[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      // Blue ramps 0 to 255 across x, wrapping by & 0xFF after the noise. The width > 1 test
      // avoids dividing by zero for one-column pictures.
      p[0] = static_cast<uint8_t>((x * 255 / (width > 1 ? width - 1 : 1) + noise) & 0xFF);
      p[1] = static_cast<uint8_t>((y * 255 / (height > 1 ? height - 1 : 1)) ^ (noise << 1));
      p[2] = static_cast<uint8_t>(((x + y) * 3 + static_cast<int32_t>(seed) * 40) & 0xFF);
      uint8_t alpha = 255;
      if (withAlpha) {
        // Left quarter transparent, then a ramp, then opaque.
        const int32_t quarter = width / 4;
        // With width 8 the quarter is 2: x 0 to 1 get alpha 0, x 2 and 3 get 1 and 128, and x 4
        // onward get 255. A width below 4 gives a quarter of 0, so every pixel is opaque.
        if (x < quarter)
          alpha = 0;
        else if (x < 2 * quarter)
          alpha = static_cast<uint8_t>(1 + (x - quarter) * 254 / (quarter > 0 ? quarter : 1));
      }
      p[3] = alpha;
    }
  }
  return out;
}

}  // namespace vt::tools
