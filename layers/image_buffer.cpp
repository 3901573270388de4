#include "layers/image_buffer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/frame_state.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "layers/jpeg_decoder.h"
#include "layers/layer_record.h"
#include "layers/png_decoder.h"
#include "runtime/command_table.h"
#include "runtime/errors.h"
#include "runtime/resources.h"

namespace vt {
namespace {

// Pixel rows start on this boundary, so that the vector kernels run whole.
constexpr size_t BUFFER_ALIGNMENT = 64;

// The decoders by file type. A type without a row is no image the engine
// can show (sound files among them).
struct DecoderRow {
  uint8_t type;
  ImageDecoder decode;
  // Reported by the loader when the decoder fails; 0: the decoder reports
  // its own failures.
  int32_t failureReport;
};
constexpr DecoderRow DECODERS[] = {
    {FILE_TYPE_PNG, DecodePng, 0},
    {FILE_TYPE_JPG, DecodeJpeg, ERROR_JPEG_DAMAGED},
};

const DecoderRow* FindDecoder(uint8_t type) {
  for (const DecoderRow& row : DECODERS)
    if (row.type == type) return &row;
  return nullptr;
}

uint8_t* AllocateAligned(uint64_t size) {
  const uint64_t rounded = (size + BUFFER_ALIGNMENT - 1) / BUFFER_ALIGNMENT * BUFFER_ALIGNMENT;
  return static_cast<uint8_t*>(std::aligned_alloc(BUFFER_ALIGNMENT, rounded));
}

// oldBuffer grown or shrunk to size bytes, its first bytes kept; null (and
// oldBuffer untouched) when there is no memory.
uint8_t* Reallocate(uint8_t* oldBuffer, uint64_t size) {
  auto* moved = static_cast<uint8_t*>(std::realloc(oldBuffer, size));
  if (moved == nullptr || reinterpret_cast<uintptr_t>(moved) % BUFFER_ALIGNMENT == 0) return moved;
  // realloc keeps only the heap's own alignment: move onto the boundary
  // when there is room for it, else keep the block as it is (rows are
  // still aligned enough for every kernel to give the same bytes).
  uint8_t* aligned = AllocateAligned(size);
  if (aligned == nullptr) return moved;
  std::memcpy(aligned, moved, size);
  std::free(moved);
  return aligned;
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
    if (size <= SIZE_MAX) buffer = oldBuffer != nullptr ? Reallocate(oldBuffer, size) : AllocateAligned(size);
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
  // The buffer comes from malloc and holds whole 32-bit pixels.
  auto* pixels = reinterpret_cast<uint32_t*>(layer->pixels);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    pixels[i] = (p >> 24) == 0 ? TRANSPARENT_PIXEL_COLOR : p;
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
  // The locator normalises the name in place: work on a copy.
  std::vector<char> request(name, name + std::strlen(name) + 1);
  ResourceLocation location;
  char foundName[LOCATOR_NAME_SIZE];
  const int found = LocateResource(&location, foundName, request.data(), LOCATE_IMAGE);
  if (found < 0) return -1;
  if (found == 1) return SetEmptyImage(layer, name);

  const DecoderRow* row = FindDecoder(location.type);
  if (row == nullptr) {
    ReportErrorFormat(ERROR_NOT_AN_IMAGE, 1, CommandName(1), foundName);
    return -1;
  }
  // The decoder sets the per-pixel-alpha flag with the picture; a failed
  // load keeps the former picture and its flag.
  if (row->decode(&location, layer, foundName) != 0) {
    if (row->failureReport != 0) ReportError(row->failureReport, 1);
    return -1;
  }
  FillTransparentPixels(layer);
  ResetFrameReference();
  return 0;
}

}  // namespace vt
