#include "layers/save_layers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/byte_order.h"
#include "common/errors.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "layers/dirty_rects.h"
#include "layers/layer_record.h"
#include "layers/layer_save_block.h"
#include "save/save_data.h"
#include "script/object_tree.h"

namespace vt {

static_assert(LAYER_SAVE_BLOCK_SIZE == LAYER_BLOCK_SIZE);

namespace {

int32_t DamagedBlock() {
  ReportScriptError(ERROR_SAVED_LAYER_DAMAGED, 1);
  return -1;
}

// Bytes of a layer's image: width x 4 x height, 0 for an empty size.
uint64_t ImageBytes(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height);
}

}  // namespace

size_t SerializeLayer(std::vector<uint8_t>& out, const LayerRecord& layer) {
  const uint64_t pixels = ImageBytes(layer.width, layer.height);
  if (pixels > UINT32_MAX - LAYER_RAW_HEADER) throw std::length_error("layer too large to save");
  const size_t start = out.size();
  out.resize(start + LAYER_RAW_HEADER + pixels);
  uint8_t* p = out.data() + start;
  WriteLe32(p, LAYER_BLOCK_SIZE);
  WriteLe32(p + 4, static_cast<uint32_t>(pixels));
  WriteLayerSaveBlock(layer, p + 8);
  // A layer without an image stores transparent black.
  if (layer.pixels != nullptr && pixels != 0) std::memcpy(p + LAYER_RAW_HEADER, layer.pixels, pixels);
  return out.size() - start;
}

int32_t RestoreLayerObject(ObjectNode* node, const char* layerPath, const uint8_t* stored, size_t storedSize,
                           uint32_t rawSize) {
  const auto uncompressError = [] {
    ShowMessageBox(nullptr, "Uncompress Error.");
    return -1;
  };
  if (rawSize > MAX_ITEM_RAW_SIZE) {
    ShowMessageBox(nullptr, "%s", SysText("[Load]メモリ不足エラーです。"));
    return -1;
  }
  if (!RawSizeIsPossible(storedSize, rawSize)) return uncompressError();
  if (rawSize < LAYER_RAW_HEADER) return DamagedBlock();
  uint8_t head[LAYER_RAW_HEADER];
  if (!InflateBegin(stored, storedSize) || !InflateNext(head, sizeof head)) return uncompressError();
  if (ReadLe32(head) != LAYER_BLOCK_SIZE) return DamagedBlock();
  const uint32_t pixelBytes = ReadLe32(head + 4);
  const LayerBlockSize size = ReadLayerSaveBlockSize(head + 8);
  if (size.width > LAYER_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), size.width, size.height);
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  // The stored pixels must be exactly the stored size's image, and there.
  if (size.width < 1 || size.height < 1 || pixelBytes != ImageBytes(size.width, size.height) ||
      pixelBytes > rawSize - LAYER_RAW_HEADER)
    return DamagedBlock();

  // Everything the new layer needs is made before the old one goes, so a
  // failure leaves the old layer as it was.
  const size_t row = static_cast<size_t>(size.width) * 4;
  auto* pixels = static_cast<uint8_t*>(std::malloc(pixelBytes + row + 4));
  if (pixels == nullptr) {
    ReportScriptErrorFormat(ERROR_FILE_NO_MEMORY, 1, "");
    return -1;
  }
  std::memset(pixels + pixelBytes, 0, row + 4);  // the spare row and bytes are read at weight 0
  // The pixels, then whatever raw bytes follow them: the stream must end
  // exactly at the raw size.
  bool whole = InflateNext(pixels, pixelBytes);
  uint8_t rest[4096];
  for (uint32_t left = rawSize - LAYER_RAW_HEADER - pixelBytes; whole && left > 0;) {
    const uint32_t piece = std::min<uint32_t>(left, sizeof rest);
    whole = InflateNext(rest, piece);
    left -= piece;
  }
  if (!whole || !InflateFinish()) {
    std::free(pixels);
    return uncompressError();
  }
  ObjectNode* fresh = CreateNode(g_layerRoot, layerPath, 1, 0);
  if (fresh == nullptr) {
    std::free(pixels);
    return -1;
  }
  LayerRecord* record = AttachNewLayerRecord(fresh);
  if (record == nullptr) {
    UnlinkNode(fresh);
    FreeNodeShell(fresh);
    std::free(pixels);
    return -1;
  }
  record->width = size.width;
  record->height = size.height;
  record->pixels = pixels;
  MarkLayerDirty(node);
  DestroyNode(node);
  MarkLayerDirty(fresh);
  return 0;
}

}  // namespace vt
