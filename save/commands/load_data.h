// The load command: one entry of a save file or a memory slot read back into
// a variable, a layer, a group of variables or the memory slots. Everything
// read is checked before it is used: the table offset, the item header, the
// stored size against the rest of the file or slot, the raw size, every
// sub-item, every raw field and the layer block. A damaged entry is refused
// with the report or box of its fault and changes nothing. The argument ids:
// save/commands/save_command.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct ObjectNode;

inline constexpr uint8_t SLOT_LOAD_DATA = 55;

// The largest value part of a stored variable.
inline constexpr uint32_t MAX_STORED_VALUE_SIZE = 40000000;

// Slot 55: loads one entry. 0 after a variable, layer or memory-slot entry,
// -1 after a group (the task goes on in the next frame) or a failure.
int32_t CmdLoadData();

// What one load asks for.
struct LoadRequest {
  const char* filePath = nullptr;  // the save file; null: memory slot `slot`
  const char* saveName = "";       // the file's name in reports
  int32_t slot = 0;
  int32_t dno = 0;
  int32_t variable = -1;  // -1: no variable given
  int64_t element = 0;
  bool whole = false;
  ObjectNode* layer = nullptr;  // the layer to replace; null: none given
  const char* layerPath = "";   // its resolved path
};
// Loads one entry as the load command does after its arguments; the same
// results. Nothing changes unless the whole entry is sound.
int32_t LoadSaveEntry(const LoadRequest& request);

// Inflates stored bytes into exactly `room` bytes; 0, or -1 after the
// "Uncompress Error." box.
int32_t DecompressSaveEntry(const uint8_t* stored, size_t storedSize, uint8_t* destination, size_t room);
// Puts raw variable bytes into variable V (whole, or element `element`).
// 0, or -1 after the report or box; V is unchanged unless all of it fits.
int32_t RestoreVariable(int32_t variable, bool whole, const uint8_t* raw, size_t rawSize, int64_t element,
                        const char* savePath);

}  // namespace vt
