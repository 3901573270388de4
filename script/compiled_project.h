// The compiled project: the script index, the script list, the variable
// definitions, the labels and the error texts, read once at start-up by
// LoadCompiledProject, which ends by placing the main task "SYSTEM" at the
// label "SYSTEM_START". Every loader refuses a file whose counts or lengths
// do not fit its block.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr int32_t ENGINE_VERSION = 494;
inline constexpr const char* SCRIPT_INDEX_FILE = "vtbin\\vtt.vbn";
inline constexpr const char* SCRIPT_LIST_FILE = "vtbin\\vtt_list.vbn";
inline constexpr const char* ERROR_TEXTS_FILE = "vtbin\\vte.vbn";
inline constexpr const char* SYSTEM_START_LABEL = "SYSTEM_START";
// Variable numbers are 16-bit, so no project has more.
inline constexpr int32_t MAX_VARIABLE_NUMBER = 65535;

// The value the script index keeps for the system variables.
extern uint32_t g_scriptIndexValue;

int32_t LoadCompiledProject();
int32_t LoadErrorTexts();
int32_t LoadScriptIndex();
int32_t LoadScriptList();
// The loaders from a block already read (malloc'd): the error texts keep
// it, the others free it. The labels and the variable definitions have
// their own modules (script/labels.h, script/variable_definitions.h).
int32_t LoadErrorTextsFromBlock(uint8_t* block, uint32_t size);
int32_t LoadScriptIndexFromBlock(uint8_t* block, uint32_t size);
int32_t LoadScriptListFromBlock(uint8_t* block, uint32_t size);
// Makes g_loadedScripts with `count` empty slots; -1 when out of memory.
int32_t AllocateScriptSlots(int32_t count);

// Frees everything the loaders made (error texts, script list and slots,
// variable definitions and table, labels).
void ResetCompiledProject();

}  // namespace vt
