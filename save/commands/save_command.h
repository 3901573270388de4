// The save command (building items into the numbered buffers and writing
// them into a save file or a memory slot, or packing the memory slots) and
// the command that empties the buffers; the argument ids the load command
// (save/commands/load_data.h) shares with them.
#pragma once
#include <cstdint>

#include "save/save_files.h"  // SLOT_SAVE_DATA

namespace vt {

struct ObjectNode;

inline constexpr uint8_t SLOT_CLEAR_DATA_BUFFERS = 85;

// Argument ids of the save and load commands (the load command has the
// first six).
inline constexpr int SAVE_ARG_NAME = 0;          // save name (text)
inline constexpr int SAVE_ARG_SLOT = 1;          // memory slot 0..499, or PACK_MEMORY_SLOTS
inline constexpr int SAVE_ARG_DNO = 2;           // buffer / entry number 1..1024
inline constexpr int SAVE_ARG_VARIABLE = 3;      // a variable reference (element or whole array)
inline constexpr int SAVE_ARG_LAYER = 4;         // layer path (text)
inline constexpr int SAVE_ARG_LAYER_NUMBER = 5;  // suffix: the path becomes path + "." + number
// Ids 6..17 select a group of variables: 6 + 4 x (type - 1) + (scope - 1).
inline constexpr int SAVE_ARG_FIRST_SELECTOR = 6;
inline constexpr int SAVE_SELECTOR_COUNT = 12;
inline constexpr int64_t PACK_MEMORY_SLOTS = 99999;

// Slot 84: builds an item into a buffer and/or writes the buffers into a
// save file or a memory slot, or packs the memory slots. 0, or -1 after a
// report.
int32_t CmdSaveData();
// Slot 85: empties all buffers.
int32_t CmdClearDataBuffers();

// The layer of a save or load command's layer arguments (path, optional
// number suffix) resolved against the current layer folder, its resolved
// path in `resolved` (PATH_BUFFER_SIZE bytes): the node, or null when the
// path does not resolve or after the report of a missing layer (101250).
ObjectNode* FindLayerOfArguments(uint8_t slot, char* resolved);

}  // namespace vt
