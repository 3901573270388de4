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
inline constexpr const char* LABEL_TABLE_FILE = "vtbin\\vtl.vbn";
inline constexpr const char* VARIABLE_DEFINITIONS_FILE = "vtbin\\vtv.vbn";
inline constexpr const char* ERROR_TEXTS_FILE = "vtbin\\vte.vbn";
inline constexpr const char* SYSTEM_START_LABEL = "SYSTEM_START";
// Variable numbers are 16-bit, so no project has more.
inline constexpr int32_t MAX_VARIABLE_NUMBER = 65535;

struct LabelRecord {
  char* name;    // heap, NUL-terminated
  uint32_t key;  // MurmurHash2 (seed 0) of the name, as stored
  int32_t instruction;
  uint16_t scriptFile;
  uint8_t blockDepth;
  uint8_t loopDepth;
};

extern LabelRecord* g_labels;  // g_labelCount records in file order
extern int32_t g_labelCount;
// Entry k: the index of the first label whose key has k as its top byte.
extern uint32_t g_labelStartIndex[256];

// The value the script index keeps for the system variables.
extern uint32_t g_scriptIndexValue;

// The variable definitions file, kept for the run; its definitions start
// at offset 10 and have all been checked to fit the block.
struct VariableDefinitions {
  uint8_t* block;
  uint32_t size;
  uint16_t count;
};
extern VariableDefinitions g_variableDefinitions;

// One variable definition as stored.
struct VariableDefinition {
  uint8_t definitionClass;  // 1 and 3 at start-up, 2 with its script file
  uint8_t scope;
  uint16_t scriptFile;
  uint16_t variableNumber;
  uint8_t type;  // 1 integer, 2 decimal, 3 string; others have no value
  uint8_t dimensionCount;
  uint32_t dimensionSizes[8];
  int64_t intValue;
  double decimalValue;
  const uint8_t* stringExpression;  // string expression bytecode (type 3)
  uint16_t stringExpressionLength;
};
// Reads the definition at *offset of the kept block and moves the offset
// past it; false at the end or when the definition does not fit.
bool ReadVariableDefinition(const uint8_t* block, size_t size, size_t* offset, VariableDefinition* out);

int32_t LoadCompiledProject();
int32_t LoadErrorTexts();
int32_t LoadScriptIndex();
int32_t LoadScriptList();
int32_t LoadVariableDefinitions();
int32_t LoadLabelTable();
// The loaders from a block already read (malloc'd): the error texts and the
// variable definitions keep it, the others free it.
int32_t LoadErrorTextsFromBlock(uint8_t* block, uint32_t size);
int32_t LoadScriptIndexFromBlock(uint8_t* block, uint32_t size);
int32_t LoadScriptListFromBlock(uint8_t* block, uint32_t size);
int32_t LoadVariableDefinitionsFromBlock(uint8_t* block, uint32_t size);
int32_t LoadLabelTableFromBlock(uint8_t* block, uint32_t size);
// Makes g_loadedScripts with `count` empty slots; -1 when out of memory.
int32_t AllocateScriptSlots(int32_t count);
// The index of the label `name` (NUL-terminated, `length` bytes), or -1.
int32_t FindLabel(const char* name, int32_t length);
// -1: creates the start-up variables (classes 1 and 3); a file number: that
// file's class-2 variables. 0 on success, -1 on failure.
int32_t CreateFileVariables(int32_t selector);

void ResetLabelTable();
void ResetVariableDefinitions();
// Frees everything the loaders made (error texts, script list and slots,
// variable definitions and table, labels).
void ResetCompiledProject();

}  // namespace vt
