/*
 * Runs the save-data command and the command that empties every buffer. CmdSaveData evaluates its
 * arguments, resolves an optional layer and the save-file path, then either packs the memory slots
 * or checks the slot and buffer numbers and builds one item into an empty buffer. Only then does
 * it write the buffers, so the new item is part of that write. A given slot takes the write in
 * place of the file.
 */
#include "save/commands/save_command.h"

#include <algorithm>
#include <string>

#include "common/errors.h"
#include "layers/find_layer.h"
#include "save/memory_slots.h"
#include "save/save_files.h"
#include "save/save_items.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/variables.h"

namespace vt {

namespace {

// Used for slot or buffer numbers out of range and for a buffer number given with nothing to build
// into it.
int32_t Internal() {
  ReportScriptError(ERROR_BAD_SAVE_DATA, 1);
  return -1;
}

// Builds the item of buffer dno: a group when a selector is given, else the
// layer or the variable. 0, or -1 after a report or box with the buffer
// empty.
int32_t BuildItem(int32_t dno, const LayerRecord* layer, const ArgumentEntry* variable) {
  int8_t type = 0;
  uint8_t scope = 0;
  // Selector k stands for type k / 4 + 1 and scope k % 4 + 1. For example, k = 5 (id 11) gives
  // type 2, scope 2. With several selectors, type and scope are maximised separately: k = 1 and k
  // = 4 give type 2, scope 2.
  for (int k = 0; k < SAVE_SELECTOR_COUNT; ++k) {
    if (GivenArgument(SAVE_ARG_FIRST_SELECTOR + k) == nullptr) continue;
    // The highest type and the highest scope that any selector names.
    type = std::max<int8_t>(type, static_cast<int8_t>(k / 4 + 1));
    scope = std::max<uint8_t>(scope, static_cast<uint8_t>(k % 4 + 1));
  }
  int32_t result = 0;
  if (type != 0) {
    // Any selector makes a group item, whatever layer or variable was also given.
    result = BuildGroupItem(dno, type, scope);
  } else if (layer != nullptr) {
    result = SerializeSaveItem(dno, true, 0, 0, false, layer) < 0 ? -1 : 0;
  } else {
    // Reached only when a variable was given, since CmdSaveData refuses a buffer number with
    // neither a layer, a variable nor a selector.
    result =
        SerializeSaveItem(dno, false, variable->variable, variable->element, variable->wholeArray != 0, nullptr) < 0
            ? -1
            : 0;
  }
  // The buffer was empty before the build, so freeing it drops any partly built item and leaves it
  // empty again.
  if (result != 0) FreeSaveBuffer(dno - 1);
  return result;
}

bool AnySelector() {
  for (int k = 0; k < SAVE_SELECTOR_COUNT; ++k)
    if (GivenArgument(SAVE_ARG_FIRST_SELECTOR + k) != nullptr) return true;
  return false;
}

}  // namespace

ObjectNode* FindLayerOfArguments(uint8_t slot, char* resolved) {
  const ArgumentEntry* name = GivenArgument(SAVE_ARG_LAYER);
  const ArgumentEntry* number = GivenArgument(SAVE_ARG_LAYER_NUMBER);
  // A name "bg" with number 3 gives the path "bg.3"; a number alone gives ".3".
  std::string path = name != nullptr && name->text != nullptr ? name->text : "";
  if (number != nullptr) path += "." + std::to_string(number->value);
  int8_t mode = 0;
  ObjectNode* node = FindLayer(path.c_str(), resolved, &mode);
  if (mode < 0) return nullptr;
  // A node without a payload counts as a missing layer.
  if (node == nullptr || node->payload == nullptr) {
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(slot), resolved);
    return nullptr;
  }
  return node;
}

int32_t CmdSaveData() {
  if (EvaluateCommandArguments(SLOT_SAVE_DATA) != 0) return -1;
  const ArgumentEntry* name = GivenArgument(SAVE_ARG_NAME);
  const ArgumentEntry* slot = GivenArgument(SAVE_ARG_SLOT);
  const ArgumentEntry* dno = GivenArgument(SAVE_ARG_DNO);
  const ArgumentEntry* variable = GivenArgument(SAVE_ARG_VARIABLE);

  const LayerRecord* layer = nullptr;
  if (GivenArgument(SAVE_ARG_LAYER) != nullptr) {
    char resolved[PATH_BUFFER_SIZE] = {};
    ObjectNode* node = FindLayerOfArguments(SLOT_SAVE_DATA, resolved);
    if (node == nullptr) return -1;
    layer = static_cast<const LayerRecord*>(node->payload);
  }
  std::string path;
  // The name text is lower-cased in place here. A bad name fails the command even when a slot or a
  // pack is asked for.
  if (name != nullptr && BuildSaveFilePath(SLOT_SAVE_DATA, name->text, &path) != 0) return -1;
  if (slot != nullptr) {
    // Packing returns before the buffer number is looked at, so no item is built.
    if (slot->value == PACK_MEMORY_SLOTS) return PackMemorySlots();
    // Numbers outside the slots and buffers are refused before anything is
    // built or written.
    if (slot->value < 0 || slot->value >= MEMORY_SLOT_COUNT) return Internal();
  }
  if (dno != nullptr) {
    if (dno->value < 1 || dno->value > DNO_BUFFER_COUNT) return Internal();
    if (layer == nullptr && variable == nullptr && !AnySelector()) return Internal();
    const auto n = static_cast<int32_t>(dno->value);
    // An item is never appended behind another: a filled buffer must be emptied first.
    if (DnoBufferOf(n).size != 0) {
      ReportScriptErrorFormat(ERROR_SAVE_BUFFER_FILLED, 1, CommandName(SLOT_SAVE_DATA),
                              ArgumentName(SLOT_SAVE_DATA, SAVE_ARG_DNO), n);
      return -1;
    }
    if (BuildItem(n, layer, variable) != 0) return -1;
  }
  // When both a slot and a name are given, only the slot is written.
  if (slot != nullptr) return WriteBuffersToSlot(static_cast<int32_t>(slot->value));
  if (name != nullptr) {
    if (WriteSaveFile(path, name->text) != 0) return -1;
    FreeSaveBuffer(-1);
  }
  // With neither a slot nor a name, the item stays in its buffer for a later write.
  return 0;
}

int32_t CmdClearDataBuffers() {
  if (EvaluateCommandArguments(SLOT_CLEAR_DATA_BUFFERS) != 0) return -1;
  FreeSaveBuffer(-1);
  return 0;
}

}  // namespace vt
