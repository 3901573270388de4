/*
 * Turns a layer record into the fixed save block and reads its size back. The block is zeroed,
 * then each field goes to its offset in little-endian order, and rectangles go through a helper as
 * four 64-bit coordinates. The reader returns only width and height.
 */
#include "layers/layer_save_block.h"

#include <cstring>

#include "common/byte_order.h"
#include "layers/layer_record.h"

namespace vt {

namespace {

// Each rectangle takes 32 bytes. The update rectangle at 8 fills 8 to 39 and the dirty rectangle
// at 40 fills 40 to 71, so the two meet without overlap.
void WriteRect(uint8_t* p, const LayerRect& r) {
  WriteLe64(p, static_cast<uint64_t>(r.x1));
  WriteLe64(p + 8, static_cast<uint64_t>(r.y1));
  WriteLe64(p + 16, static_cast<uint64_t>(r.x2));
  WriteLe64(p + 24, static_cast<uint64_t>(r.y2));
}

}  // namespace

void WriteLayerSaveBlock(const LayerRecord& record, uint8_t* block) {
  // Clearing first leaves every byte without a field at 0, including the mask slot at 76 and the
  // padding.
  std::memset(block, 0, LAYER_SAVE_BLOCK_SIZE);
  block[SAVE_BLOCK_WINDOW_SHOWN] = record.windowShown;
  block[SAVE_BLOCK_MESSAGE_TARGET] = record.messageTarget;
  // Only the low 32 bits of the count are kept, in bytes 4 to 7.
  WriteLe32(block + SAVE_BLOCK_DIRTY_MARK_COUNT, static_cast<uint32_t>(record.dirtyMarkCount));
  WriteRect(block + SAVE_BLOCK_UPDATE_RECT, record.updateRect);
  WriteRect(block + SAVE_BLOCK_DIRTY_RECT, record.dirtyRect);
  block[SAVE_BLOCK_DIRTY] = record.dirty;
  block[SAVE_BLOCK_WHOLE_DIRTY] = record.wholeDirty;
  block[SAVE_BLOCK_NEEDS_COMPOSE] = record.needsCompose;
  // SAVE_BLOCK_MASK_NAME stays 0: a pointer means nothing in a file.
  WriteLe64(block + SAVE_BLOCK_REF_COUNT, static_cast<uint64_t>(record.refCount));
  WriteLe64(block + SAVE_BLOCK_USER_VALUE1, static_cast<uint64_t>(record.userValue1));
  WriteLe64(block + SAVE_BLOCK_USER_VALUE2, static_cast<uint64_t>(record.userValue2));
  WriteLe64(block + SAVE_BLOCK_X, static_cast<uint64_t>(record.x));
  WriteLe64(block + SAVE_BLOCK_Y, static_cast<uint64_t>(record.y));
  WriteLe32(block + SAVE_BLOCK_WIDTH, static_cast<uint32_t>(record.width));
  WriteLe32(block + SAVE_BLOCK_HEIGHT, static_cast<uint32_t>(record.height));
}

LayerBlockSize ReadLayerSaveBlockSize(const uint8_t* block) {
  // The casts back to int32_t return any width or height that fits 32 bits unchanged.
  return {static_cast<int32_t>(ReadLe32(block + SAVE_BLOCK_WIDTH)),
          static_cast<int32_t>(ReadLe32(block + SAVE_BLOCK_HEIGHT))};
}

}  // namespace vt
