#include "images/image_buffer.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/frame_state.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "images/bmp_decoder.h"
#include "images/gif_decoder.h"
#include "images/jpeg_decoder.h"
#include "layers/layer_record.h"
#include "images/png_decoder.h"
#include "images/psd_probe.h"
#include "images/vcg_decoder.h"
#include "media/emote_bridge.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "data/resources.h"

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
constexpr DecoderRow DECODERS[] = {
    {FILE_TYPE_BMP, DecodeBmp, 0, false},
    {FILE_TYPE_PNG, DecodePng, 0, false},
    {FILE_TYPE_JPG, DecodeJpeg, ERROR_JPEG_DAMAGED, true},
    {FILE_TYPE_GIF, DecodeGif, ERROR_GIF_DAMAGED, false},
    {FILE_TYPE_PSD, ProbePsd, 0, false},
    {FILE_TYPE_VCG, DecodeVcg, 0, false},
    {FILE_TYPE_PSB, Load_PSB, 0, false},
};

const DecoderRow* FindDecoder(uint8_t type) {
  for (const DecoderRow& row : DECODERS)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

uint64_t ImageBufferSize(int32_t width, int32_t height) {
  const uint64_t row = static_cast<uint64_t>(width) * 4;
  return row * static_cast<uint64_t>(height) + row + 4;
}

uint8_t* AllocImageBuffer(uint8_t* oldBuffer, int32_t width, int32_t height, const char* name) {
  if (width > IMAGE_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), width, height);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  uint8_t* buffer = nullptr;
  uint64_t size = 0;
  // A picture without pixels cannot be shown or blended: a side of 0 or
  // less fails like an allocation.
  if (width > 0 && height > 0) {
    size = ImageBufferSize(width, height);
    // The heap's own blocks (16-byte aligned): a block of the size just
    // freed is used again, where an over-aligned one of a picture's size
    // would be new pages from the system every time.
    if (size <= SIZE_MAX) buffer = static_cast<uint8_t*>(std::realloc(oldBuffer, size));
  }
  if (buffer == nullptr) {
    ReportError(name != nullptr ? ERROR_OUT_OF_MEMORY : ERROR_FILE_NO_MEMORY, 1);
    return nullptr;
  }
  // The spare row is read by the scalers at weight 0: keep it defined.
  const uint64_t picture = static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height);
  std::memset(buffer + picture, 0, size - picture);
  return buffer;
}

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

void SetLayerImage(LayerRecord* layer, uint8_t* pixels, int32_t width, int32_t height, uint8_t hasAlpha) {
  if (layer->pixels != pixels) std::free(layer->pixels);
  layer->pixels = pixels;
  layer->width = width;
  layer->height = height;
  layer->hasAlpha = hasAlpha;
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
