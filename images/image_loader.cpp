#include "images/image_loader.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/frame_state.h"
#include "data/resources.h"
#include "images/bmp_decoder.h"
#include "images/gif_decoder.h"
#include "images/jpeg_decoder.h"
#include "images/png_decoder.h"
#include "images/psd_probe.h"
#include "images/vcg_decoder.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "script/command_table.h"

namespace vt {
namespace {

// The decoders by file type. A type without a row is no image the engine
// can show (sound files among them).
struct DecoderRow {
  uint8_t type;
  ImageDecoder decode;
  // Reported by the loader when the decoder fails; 0: the decoder reports
  // its own failures.
  int32_t failureReport;
  // Every pixel it writes has alpha 255, so no pixel needs the transparent
  // colour (the pass over the picture would change nothing).
  bool opaque;
};
ImageDecoder g_psbDecoder = nullptr;

int32_t DecodePsb(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  return g_psbDecoder(location, layer, displayName);
}

constexpr DecoderRow DECODERS[] = {
    {FILE_TYPE_BMP, DecodeBmp, 0, false},
    {FILE_TYPE_PNG, DecodePng, 0, false},
    {FILE_TYPE_JPG, DecodeJpeg, ERROR_JPEG_DAMAGED, true},
    {FILE_TYPE_GIF, DecodeGif, ERROR_GIF_DAMAGED, false},
    {FILE_TYPE_PSD, ProbePsd, 0, false},
    {FILE_TYPE_VCG, DecodeVcg, 0, false},
    {FILE_TYPE_PSB, DecodePsb, 0, false},
};

const DecoderRow* FindDecoder(uint8_t type) {
  if (type == FILE_TYPE_PSB && g_psbDecoder == nullptr) return nullptr;
  for (const DecoderRow& row : DECODERS)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

void SetPsbDecoder(ImageDecoder decode) { g_psbDecoder = decode; }

void FillTransparentPixels(LayerRecord* layer) {
  if (layer->pixels == nullptr || layer->width <= 0 || layer->height <= 0) return;
  const size_t count = static_cast<size_t>(layer->width) * static_cast<size_t>(layer->height);
  uint8_t* pixels = layer->pixels;
  // Four pixels a step: lanes whose alpha byte is 0 take the colour.
  const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(TRANSPARENT_PIXEL_COLOR));
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(pixels + 4 * i);
    const __m128i p = _mm_loadu_si128(at);
    const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero);
    _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(clear, p), _mm_and_si128(clear, colour)));
  }
  for (; i < count; ++i) {
    if (pixels[4 * i + 3] == 0) std::memcpy(pixels + 4 * i, &TRANSPARENT_PIXEL_COLOR, 4);
  }
}

int32_t SetEmptyImage(LayerRecord* layer, const char* name) {
  uint8_t* buffer = AllocImageBuffer(layer->pixels, 1, 1, name);
  if (buffer == nullptr) return -1;
  layer->pixels = buffer;  // the old block is gone once reallocated
  SetLayerImage(layer, buffer, 1, 1, 0);
  std::memset(buffer, 0, 4);
  FillTransparentPixels(layer);
  ResetFrameReference();
  return 0;
}

int32_t LoadImageFile(LayerRecord* layer, const char* name) {
  if (name == nullptr) return SetEmptyImage(layer, name);
  // The locator normalises the name in place: work on a copy.
  std::vector<char> request(name, name + std::strlen(name) + 1);
  ResourceLocation location;
  char foundName[LOCATOR_NAME_SIZE];
  const int found = LocateResource(&location, foundName, request.data(), LOCATE_IMAGE);
  if (found < 0) return -1;
  if (found == 1) return SetEmptyImage(layer, name);

  return DecodeLocatedImage(&location, layer, foundName);
}

int32_t DecodeLocatedImage(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  const DecoderRow* row = FindDecoder(location->type);
  if (row == nullptr) {
    ReportErrorFormat(ERROR_NOT_AN_IMAGE, 1, CommandName(1), displayName);
    return -1;
  }
  // The decoder sets the per-pixel-alpha flag with the picture; a failed
  // load keeps the former picture and its flag.
  if (row->decode(location, layer, displayName) != 0) {
    if (row->failureReport != 0) ReportError(row->failureReport, 1);
    return -1;
  }
  if (!row->opaque) FillTransparentPixels(layer);
  ResetFrameReference();
  return 0;
}

}  // namespace vt
