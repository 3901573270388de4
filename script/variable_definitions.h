// The variable definitions of the compiled project ("vtbin\vtv.vbn") and
// the creation of the variables they describe: the start-up variables at
// project load, a script file's own variables when that file is loaded, and
// the start-up variables again when a script resets them. Also the
// declaration commands' slots, which reports about a variable's type name.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr const char* VARIABLE_DEFINITIONS_FILE = "vtbin\\vtv.vbn";

// The commands that declare a variable of each type
// (script/commands/variable_commands.h).
inline constexpr uint8_t SLOT_DECLARE_DECIMAL = 26;
inline constexpr uint8_t SLOT_DECLARE_INTEGER = 51;
inline constexpr uint8_t SLOT_DECLARE_STRING = 90;

// The name of the command that declares a variable of `type` (integer,
// decimal, string); "" for another type.
const char* DeclarationName(int8_t type);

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

// Reads the definitions and keeps them. 0, or -1 after a report.
int32_t LoadVariableDefinitions();
// The same from a block already read (malloc'd; kept).
int32_t LoadVariableDefinitionsFromBlock(uint8_t* block, uint32_t size);

// -1: creates the start-up variables (classes 1 and 3); a file number: that
// file's class-2 variables. 0 on success, -1 on failure.
int32_t CreateFileVariables(int32_t selector);

// Re-creates the start-up variables (definition class 1) from the kept
// variable definitions, selector -1 only. A definition of scope 1..4 is
// taken when bit scope - 1 of the mask of its type is set; other scopes by
// the class alone. String initial values are evaluated again.
int32_t ResetVariables(int32_t selector, uint32_t integerMask, uint32_t decimalMask, uint32_t stringMask);

// Frees the kept definitions.
void ResetVariableDefinitions();

}  // namespace vt
