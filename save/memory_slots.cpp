// The save buffers and the 500 memory save slots: the filled buffers
// written into a slot as a save-file image, all slots packed into buffer
// 1024 (and so into entry 1024 of a save file), restored from there, and
// read by the load command.
#include "save/memory_slots.h"

#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/errors.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "data/compiled_file.h"
#include "save/save_data.h"

namespace vt {

// Zero-initialised, so every buffer starts empty with no block.
DnoBuffer g_dnoBuffers[DNO_BUFFER_COUNT] = {};
MemorySaveSlot g_memorySlots[MEMORY_SLOT_COUNT] = {};

namespace {

// Below this a slot's first block is never made.
constexpr size_t MIN_SLOT_ROOM = 51200;

// The one box shown here for every failed allocation or oversized image.
void OutOfMemoryBox() { ShowMessageBox("", "%s", SysText("メモリ不足です.")); }

// Capacity is zeroed along with the pointer, so the next reserve allocates afresh.
void EmptyBuffer(DnoBuffer& b) {
  std::free(b.data);
  b = DnoBuffer{};
}

}  // namespace

// Indexes other than -1 outside 0..1023 are ignored. A buffer of size 0 keeps whatever block it
// has.
void FreeSaveBuffer(int32_t index) {
  if (index == -1) {
    for (DnoBuffer& b : g_dnoBuffers) EmptyBuffer(b);
    return;
  }
  if (index < 0 || index >= DNO_BUFFER_COUNT) return;
  if (g_dnoBuffers[index].size >= 1) EmptyBuffer(g_dnoBuffers[index]);
}

// Grows by half the capacity, or to the exact need if more. For example, size 90 and capacity 100
// with 20 more: need 110, new capacity 150. At least one byte is asked for, so the block is never
// null after success. The overflow check comes first so need cannot wrap.
bool ReserveDnoBuffer(DnoBuffer& buffer, size_t more) {
  if (more > SIZE_MAX - buffer.size) return false;
  const size_t need = buffer.size + more;
  if (need <= buffer.capacity && buffer.data != nullptr) return true;
  size_t capacity = buffer.capacity + buffer.capacity / 2;
  if (capacity < need) capacity = need;
  // On failure realloc keeps the old block, so the buffer stays as it was.
  auto* data = static_cast<uint8_t*>(std::realloc(buffer.data, capacity != 0 ? capacity : 1));
  if (data == nullptr) return false;
  buffer.data = data;
  buffer.capacity = capacity;
  return true;
}

void ResetMemorySlots() {
  FreeSaveBuffer(-1);
  for (MemorySaveSlot& s : g_memorySlots) {
    std::free(s.data);
    s = MemorySaveSlot{};
  }
}

int32_t WriteBuffersToSlot(int32_t slotNumber) {
  MemorySaveSlot& slot = g_memorySlots[slotNumber];
  uint64_t room = SAVE_RECORDS_START;
  for (int32_t dno = 1; dno < PACKED_SLOTS_DNO; ++dno) room += DnoBufferOf(dno).size + uint64_t{4};
  if (room < MIN_SLOT_ROOM) room = MIN_SLOT_ROOM;
  if (room > MAX_SLOT_IMAGE_SIZE) {
    OutOfMemoryBox();
    return -1;
  }
  if (slot.data == nullptr || slot.capacity < room) {
    // The old image survives a failed realloc, and the buffers are still kept.
    auto* data = static_cast<uint8_t*>(std::realloc(slot.data, static_cast<size_t>(room)));
    if (data == nullptr) {
      OutOfMemoryBox();
      return -1;
    }
    slot.data = data;
    slot.capacity = static_cast<size_t>(room);
  }
  uint8_t* image = slot.data;
  // Zeroing the whole table clears every offset of the slot's previous image.
  std::memset(image, 0, SAVE_RECORDS_START);
  std::memcpy(image, SAVE_MAGIC, 4);
  WriteLe32(image + 4, SAVE_VERSION);
  size_t at = SAVE_RECORDS_START;
  uint32_t count = 0;
  // Entries 1023 and 1024 are never written into slots.
  for (int32_t dno = 1; dno <= LAST_SLOT_DNO; ++dno) {
    const DnoBuffer& b = DnoBufferOf(dno);
    if (b.size == 0) continue;
    // Entry 1's offset word lands at byte 16, entry 1022's at 4100.
    WriteLe32(image + TableOffsetOf(dno), static_cast<uint32_t>(at));
    WriteLe32(image + at, static_cast<uint32_t>(dno));
    std::memcpy(image + at + 4, b.data, b.size);
    at += 4 + size_t{b.size};
    ++count;
  }
  WriteLe32(image + 8, count);
  WriteLe32(image + 12, SAVE_TABLE_ENTRIES);
  slot.size = at;
  // Buffers are emptied only after a complete image, never on failure.
  FreeSaveBuffer(-1);
  return 0;
}

// Each slot costs an 8-byte size pair plus the deflate bound of its image. With all slots empty,
// room is 12 + 4000 = 4012 and raw is 4000.
int32_t PackMemorySlots() {
  DnoBuffer& buffer = DnoBufferOf(PACKED_SLOTS_DNO);
  uint64_t room = ITEM_HEADER_SIZE;
  uint64_t raw = 0;
  for (const MemorySaveSlot& s : g_memorySlots) {
    room += 8 + (s.size != 0 ? DeflateRoom(s.size) : 0);
    raw += 8 + uint64_t{s.size};
  }
  // Any item already in buffer 1024 is discarded; the reserve then counts from zero.
  buffer.size = 0;
  if (room > UINT32_MAX || raw > UINT32_MAX || !ReserveDnoBuffer(buffer, static_cast<size_t>(room))) {
    EmptyBuffer(buffer);
    OutOfMemoryBox();
    return -1;
  }
  uint8_t* out = buffer.data;
  std::memset(out, 0, ITEM_HEADER_SIZE);
  // Byte 0 (kind variable) and the variable number stay 0.
  out[1] = 1;
  WriteLe32(out + 8, static_cast<uint32_t>(raw));
  size_t at = ITEM_HEADER_SIZE;
  for (const MemorySaveSlot& s : g_memorySlots) {
    int64_t stored = 0;
    if (s.size != 0) {
      // The stream goes straight behind this slot's size pair, into exactly the room that was
      // counted for it.
      stored = DeflateSaveBytes(s.data, s.size, out + at + 8, DeflateRoom(s.size));
      if (stored < 0) {
        EmptyBuffer(buffer);
        ShowMessageBox("", "%s", SysText("圧縮エラー."));
        return -1;
      }
    }
    WriteLe32(out + at, static_cast<uint32_t>(s.size));
    WriteLe32(out + at + 4, static_cast<uint32_t>(stored));
    at += 8 + static_cast<size_t>(stored);
  }
  // S is known only after compression: the bytes written behind the 12-byte header.
  WriteLe32(out + 4, static_cast<uint32_t>(at - ITEM_HEADER_SIZE));
  buffer.size = static_cast<uint32_t>(at);
  return 0;
}

// Decodes into local blocks first and touches the slots only after every one succeeded. A failure
// frees those blocks and reports a structure problem as a script error, anything else as a box.
int32_t RestoreMemorySlots(const uint8_t* packed, size_t length) {
  struct Decoded {
    uint8_t* data;
    size_t size;
  };
  Decoded decoded[MEMORY_SLOT_COUNT] = {};
  const auto fail = [&decoded](bool structure) {
    for (Decoded& d : decoded) std::free(d.data);
    if (structure)
      ReportScriptError(ERROR_BAD_SAVE_DATA, 1);
    else
      ShowMessageBox(nullptr, "Load Error.");
    return -1;
  };
  ByteReader in{packed, length};
  for (Decoded& d : decoded) {
    const uint32_t size = in.U32();
    const uint32_t storedSize = in.U32();
    if (in.failed || size > MAX_SLOT_IMAGE_SIZE) return fail(true);
    // An empty slot is followed by no stored bytes, as PackMemorySlots writes it.
    if (size == 0) continue;
    const uint8_t* stored = in.Bytes(storedSize);
    if (stored == nullptr) return fail(true);
    // The size pair is checked before allocating, so an impossible ratio never gets a block.
    if (!RawSizeIsPossible(storedSize, size)) return fail(false);
    d.data = static_cast<uint8_t*>(std::malloc(size));
    if (d.data == nullptr) return fail(false);
    d.size = size;
    if (!InflateSaveBytes(stored, storedSize, d.data, size)) return fail(false);
  }
  for (int i = 0; i < MEMORY_SLOT_COUNT; ++i) {
    MemorySaveSlot& slot = g_memorySlots[i];
    slot.cursor = 0;
    slot.size = decoded[i].size;
    if (decoded[i].data == nullptr) continue;  // an empty slot keeps its block
    std::free(slot.data);
    slot.data = decoded[i].data;
    // The decoded block becomes the slot's block, its capacity exactly the image size.
    slot.capacity = decoded[i].size;
  }
  return 0;
}

bool ReadSlotBytes(MemorySaveSlot& slot, size_t count, const uint8_t** bytes) {
  // Checking cursor against size first keeps size - cursor from wrapping.
  if (slot.data == nullptr || slot.cursor > slot.size || count > slot.size - slot.cursor) return false;
  *bytes = slot.data + slot.cursor;
  slot.cursor += count;
  return true;
}

bool ReadSlotByte(MemorySaveSlot& slot, uint8_t* value) {
  const uint8_t* p = nullptr;
  if (!ReadSlotBytes(slot, 1, &p)) return false;
  *value = *p;
  return true;
}

bool ReadSlotInt16(MemorySaveSlot& slot, int16_t* value) {
  const uint8_t* p = nullptr;
  if (!ReadSlotBytes(slot, 2, &p)) return false;
  *value = static_cast<int16_t>(ReadLe16(p));
  return true;
}

bool ReadSlotUint32(MemorySaveSlot& slot, uint32_t* value) {
  const uint8_t* p = nullptr;
  if (!ReadSlotBytes(slot, 4, &p)) return false;
  *value = ReadLe32(p);
  return true;
}

}  // namespace vt
