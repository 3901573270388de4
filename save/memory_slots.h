// The save buffers and memory save slots. Scripts build items into the
// 1024 numbered buffers ("DNO" 1..1024, one item each), which a save
// command writes into a save file (save/commands/save_commands.h) or into one of
// the 500 memory save slots here, each holding the image of a save file.
// All slots together pack into buffer 1024 and so into entry 1024 of a
// file, and come back from there. The shutdown empties the buffers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr int32_t DNO_BUFFER_COUNT = 1024;
inline constexpr int32_t PACKED_SLOTS_DNO = 1024;  // where the memory slots are packed
inline constexpr int32_t LAST_SLOT_DNO = 1022;     // slots hold entries 1..1022
inline constexpr int32_t MEMORY_SLOT_COUNT = 500;

// One numbered buffer: a heap block holding at most one item.
struct DnoBuffer {
  uint8_t* data;
  size_t capacity;
  uint32_t size;  // 0: empty
};
// By DNO - 1.
extern DnoBuffer g_dnoBuffers[DNO_BUFFER_COUNT];

inline DnoBuffer& DnoBufferOf(int32_t dno) { return g_dnoBuffers[dno - 1]; }

// Makes room for `more` bytes behind the buffer's size; false when out of
// memory (the buffer is then unchanged).
bool ReserveDnoBuffer(DnoBuffer& buffer, size_t more);

// Empties save buffer `index` (DNO - 1) when it holds an item, or all of
// them for -1. The blocks are freed.
void FreeSaveBuffer(int32_t index);

// One memory save slot: a save-file image. A slot keeps its block for the
// run once written and only grows it.
struct MemorySaveSlot {
  uint8_t* data;
  size_t capacity;
  size_t size;    // bytes of the image; 0: none
  size_t cursor;  // read position of a load
};
extern MemorySaveSlot g_memorySlots[MEMORY_SLOT_COUNT];

// Writes the filled buffers 1..1022 into memory slot `slot` as a save-file
// image, then empties all buffers. 0, or -1 after the box (buffers kept).
int32_t WriteBuffersToSlot(int32_t slot);
// Packs all 500 slots into buffer 1024. 0, or -1 after the box (buffer 1024
// then empty).
int32_t PackMemorySlots();
// Restores all 500 slots from the packed slots (the bytes behind the item
// header). Every slot is decoded before any changes: 0, or -1 after the
// report or box with the slots unchanged.
int32_t RestoreMemorySlots(const uint8_t* packed, size_t length);

// Readers at a slot's cursor: each moves the cursor past what it read, or
// returns false without moving it when the slot holds too few bytes.
bool ReadSlotByte(MemorySaveSlot& slot, uint8_t* value);
bool ReadSlotInt16(MemorySaveSlot& slot, int16_t* value);
bool ReadSlotUint32(MemorySaveSlot& slot, uint32_t* value);
bool ReadSlotBytes(MemorySaveSlot& slot, size_t count, const uint8_t** bytes);

// Frees the buffers and the slots: the state at start-up.
void ResetMemorySlots();

}  // namespace vt
