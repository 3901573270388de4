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

int32_t UncompressError() {
  ShowMessageBox(nullptr, "Uncompress Error.");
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

namespace {

// The raw layer's head (its first LAYER_RAW_HEADER bytes) checked against
// the raw size: 0 with the picture's size and its pixel bytes, or -1 after
// the report.
int32_t CheckLayerHead(const uint8_t* head, uint32_t rawSize, LayerBlockSize* size, uint32_t* pixelBytes) {
  if (ReadLe32(head) != LAYER_BLOCK_SIZE) return DamagedBlock();
  *pixelBytes = ReadLe32(head + 4);
  *size = ReadLayerSaveBlockSize(head + 8);
  if (size->width > LAYER_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), size->width, size->height);
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  // The stored pixels must be exactly the stored size's image, and there.
  if (size->width < 1 || size->height < 1 || *pixelBytes != ImageBytes(size->width, size->height) ||
      *pixelBytes > rawSize - LAYER_RAW_HEADER)
    return DamagedBlock();
  return 0;
}

int32_t NoMemoryForPixels() {
  ReportScriptErrorFormat(ERROR_FILE_NO_MEMORY, 1, "");
  return -1;
}

// The spare row and bytes behind the pixels, read at weight 0.
size_t SpareBytes(const LayerBlockSize& size) { return static_cast<size_t>(size.width) * 4 + 4; }

// The restored pixels (with their spare row) as the image of a new node in
// the old one's place; the pixels are the new layer's or freed.
int32_t ReplaceLayerNode(ObjectNode* node, const char* layerPath, uint8_t* pixels, const LayerBlockSize& size) {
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

// The layer from raw bytes inflated whole into `raw` (rawSize bytes, freed
// or kept as the pixels): the pixels move to the block's start.
int32_t RestoreInflatedLayer(ObjectNode* node, const char* layerPath, uint8_t* raw, uint32_t rawSize) {
  LayerBlockSize size;
  uint32_t pixelBytes = 0;
  if (CheckLayerHead(raw, rawSize, &size, &pixelBytes) != 0) {
    std::free(raw);
    return -1;
  }
  std::memmove(raw, raw + LAYER_RAW_HEADER, pixelBytes);
  auto* pixels = static_cast<uint8_t*>(std::realloc(raw, pixelBytes + SpareBytes(size)));
  if (pixels == nullptr) {
    std::free(raw);
    return NoMemoryForPixels();
  }
  std::memset(pixels + pixelBytes, 0, SpareBytes(size));
  return ReplaceLayerNode(node, layerPath, pixels, size);
}

// The layer from a stream inflated in pieces (the head first, checked
// before the pixels' block is made): where a stream that does not inflate
// whole goes, so that its error is the one its first bad piece gives.
int32_t RestoreLayerInPieces(ObjectNode* node, const char* layerPath, const uint8_t* stored, size_t storedSize,
                             uint32_t rawSize) {
  uint8_t head[LAYER_RAW_HEADER];
  if (!InflateBegin(stored, storedSize) || !InflateNext(head, sizeof head)) return UncompressError();
  LayerBlockSize size;
  uint32_t pixelBytes = 0;
  if (CheckLayerHead(head, rawSize, &size, &pixelBytes) != 0) return -1;
  // Everything the new layer needs is made before the old one goes, so a
  // failure leaves the old layer as it was.
  auto* pixels = static_cast<uint8_t*>(std::malloc(pixelBytes + SpareBytes(size)));
  if (pixels == nullptr) return NoMemoryForPixels();
  std::memset(pixels + pixelBytes, 0, SpareBytes(size));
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
    return UncompressError();
  }
  return ReplaceLayerNode(node, layerPath, pixels, size);
}

}  // namespace

int32_t RestoreLayerObject(ObjectNode* node, const char* layerPath, const uint8_t* stored, size_t storedSize,
                           uint32_t rawSize) {
  if (rawSize > MAX_ITEM_RAW_SIZE) {
    ShowMessageBox(nullptr, "%s", SysText("[Load]メモリ不足エラーです。"));
    return -1;
  }
  if (!RawSizeIsPossible(storedSize, rawSize)) return UncompressError();
  if (rawSize < LAYER_RAW_HEADER) return DamagedBlock();
  // A stream that inflates whole is read at once; any other is read again
  // in pieces, which report what is wrong in the order of the bytes.
  auto* raw = static_cast<uint8_t*>(std::malloc(rawSize));
  if (raw != nullptr && InflateSaveBytes(stored, storedSize, raw, rawSize))
    return RestoreInflatedLayer(node, layerPath, raw, rawSize);
  std::free(raw);
  return RestoreLayerInPieces(node, layerPath, stored, storedSize, rawSize);
}

}  // namespace vt
