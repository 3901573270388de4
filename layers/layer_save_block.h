// The 1600-byte block that stands for a layer's record in save data. Its
// layout is fixed by the save files (32-bit fields, little-endian); it is
// written field by field from the record, never copied from memory. The
// loader takes only the size back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct LayerRecord;

inline constexpr size_t LAYER_SAVE_BLOCK_SIZE = 1600;

// Byte offsets of the fields in the block; every other byte is 0.
inline constexpr size_t SAVE_BLOCK_WINDOW_SHOWN = 0;
inline constexpr size_t SAVE_BLOCK_MESSAGE_TARGET = 1;
inline constexpr size_t SAVE_BLOCK_DIRTY_MARK_COUNT = 4;  // int32
inline constexpr size_t SAVE_BLOCK_UPDATE_RECT = 8;       // 4 x int64
inline constexpr size_t SAVE_BLOCK_DIRTY_RECT = 40;       // 4 x int64
inline constexpr size_t SAVE_BLOCK_DIRTY = 72;
inline constexpr size_t SAVE_BLOCK_WHOLE_DIRTY = 73;
inline constexpr size_t SAVE_BLOCK_NEEDS_COMPOSE = 74;
inline constexpr size_t SAVE_BLOCK_MASK_NAME = 76;  // a 32-bit pointer, written as 0
inline constexpr size_t SAVE_BLOCK_REF_COUNT = 80;  // int64
inline constexpr size_t SAVE_BLOCK_USER_VALUE1 = 88;
inline constexpr size_t SAVE_BLOCK_USER_VALUE2 = 96;
inline constexpr size_t SAVE_BLOCK_X = 104;
inline constexpr size_t SAVE_BLOCK_Y = 112;
inline constexpr size_t SAVE_BLOCK_WIDTH = 120;  // int32
inline constexpr size_t SAVE_BLOCK_HEIGHT = 124;

// Writes the record's block into block (LAYER_SAVE_BLOCK_SIZE bytes).
void WriteLayerSaveBlock(const LayerRecord& record, uint8_t* block);

struct LayerBlockSize {
  int32_t width;
  int32_t height;
};
// The image size a block holds (block: LAYER_SAVE_BLOCK_SIZE bytes).
LayerBlockSize ReadLayerSaveBlockSize(const uint8_t* block);

}  // namespace vt
