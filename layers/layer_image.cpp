#include "layers/layer_image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "layers/layer_record.h"
#include "platform/core/pages.h"

namespace vt {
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
  // The picture is written whole next: its pages are made present in one go
  // rather than faulted in one by one (new blocks of this size are fresh
  // pages from the system, a used block's pages are there already).
  plat::PrefaultPages(buffer, size);
  // The spare row is read by the scalers at weight 0: keep it defined.
  const uint64_t picture = static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height);
  std::memset(buffer + picture, 0, size - picture);
  return buffer;
}

void SetLayerImage(LayerRecord* layer, uint8_t* pixels, int32_t width, int32_t height, uint8_t hasAlpha) {
  if (layer->pixels != pixels) std::free(layer->pixels);
  layer->pixels = pixels;
  layer->width = width;
  layer->height = height;
  layer->hasAlpha = hasAlpha;
}

}  // namespace vt
