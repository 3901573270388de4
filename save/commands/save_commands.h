// The save command (building items into the numbered buffers and writing
// them into a save file or a memory slot), the load command (reading one
// entry back into variables, a layer or the memory slots) and the command
// that empties the buffers. The buffers and slots: save/memory_slots.h;
// the formats: runtime/save_data.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "save/memory_slots.h"
#include "save/save_data.h"

namespace vt {

struct LayerRecord;
struct ObjectNode;

inline constexpr uint8_t SLOT_LOAD_DATA = 55;
inline constexpr uint8_t SLOT_SAVE_DATA = 84;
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

// The largest value part of a stored variable.
inline constexpr uint32_t MAX_STORED_VALUE_SIZE = 40000000;

// Slot 84: builds an item into a buffer and/or writes the buffers into a
// save file or a memory slot, or packs the memory slots. 0, or -1 after a
// report.
int32_t CmdSaveData();
// Slot 55: loads one entry. 0 after a variable, layer or memory-slot entry,
// -1 after a group (the task goes on in the next frame) or a failure.
int32_t CmdLoadData();
// Slot 85: empties all buffers.
int32_t CmdClearDataBuffers();

// ---- Building items --------------------------------------------------------

// The raw bytes of a variable, appended to out: the whole array, or the
// element `element`. Their length.
size_t SerializeVariable(std::vector<uint8_t>& out, int32_t variable, bool whole, int64_t element);
// The raw bytes of a layer, appended to out. Their length.
size_t SerializeLayer(std::vector<uint8_t>& out, const LayerRecord& layer);
// Appends a variable or layer item to buffer dno and returns its length
// (12 + S); -1 after the out-of-memory box (the buffer's size unchanged).
int64_t SerializeSaveItem(int32_t dno, bool isLayer, int32_t variable, int64_t element, bool whole,
                          const LayerRecord* layer);
// Builds a group item into the empty buffer dno from every variable of this
// type and scope, in ascending number. 0, or -1 after the box.
int32_t BuildGroupItem(int32_t dno, int8_t type, uint8_t scope);

// ---- Save files ------------------------------------------------------------

// Lower-cases the name and turns '/' into '\' (in place), refuses a name
// longer than 32 bytes (102160) or with a '\' (102150), and gives the save
// folder + the name + ".sd" (unless it ends so). 0, or -1 after the report
// naming command `slot`.
int32_t BuildSaveFilePath(uint8_t slot, char* name, std::string* path);
// Writes every filled buffer as an entry of the save file at path: a new
// file, appended to the old one, or the old one rewritten with entries of
// the same numbers replaced in place. The file is replaced whole, so a
// failure leaves it as it was. The buffers are left as they are. 0, or -1
// after the report or box (saveName names the file in reports).
int32_t WriteSaveFile(const std::string& path, const char* saveName);

// ---- Loading ---------------------------------------------------------------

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
// Replaces the layer node by a new node of the same name with the size and
// pixels of a layer item, whose stored bytes inflate to rawSize raw bytes:
// the block first, then the pixels straight into the new layer's buffer.
// The old node goes only once the new one is ready. 0, or -1 after the
// report or box.
int32_t RestoreLayerObject(ObjectNode* node, const char* layerPath, const uint8_t* stored, size_t storedSize,
                           uint32_t rawSize);

// The layer of a save or load command's layer arguments (path, optional
// number suffix) resolved against the current layer folder, its resolved
// path in `resolved` (PATH_BUFFER_SIZE bytes): the node, or null when the
// path does not resolve or after the report of a missing layer (101250).
ObjectNode* FindLayerOfArguments(uint8_t slot, char* resolved);

}  // namespace vt
