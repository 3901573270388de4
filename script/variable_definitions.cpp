// The variable definitions of the compiled project and the creation of the
// variables they describe: the start-up variables at project load, a script
// file's own variables when that file is loaded.
#include <cstdlib>
#include <cstring>

#include "data/compiled_file.h"
#include "script/compiled_project.h"
#include "common/errors.h"
#include "script/evaluator.h"
#include "script/variables.h"

namespace vt {

VariableDefinitions g_variableDefinitions = {};

namespace {
constexpr size_t DEFINITIONS_OFFSET = 10;

// Makes the variable of one definition: scope, type and dimensions copied
// into its record, then its elements allocated with the initial value. A
// string initial value is its string expression evaluated into scratch
// (TEXT_BUFFER_SIZE bytes). 0, or -1 after a report.
int32_t CreateDefinedVariable(const VariableDefinition& d, char* scratch) {
  VariableRecord* v = VariableAt(d.variableNumber);
  if (v == nullptr) {
    ReportError(ERROR_DEFINITION_OUTSIDE_TABLE, 1);
    return -1;
  }
  v->scope = d.scope;
  v->type = static_cast<int8_t>(d.type);
  v->dimensionCount = static_cast<int8_t>(d.dimensionCount);
  // Stored sizes are signed 32-bit: one of 2^31 or more is negative.
  for (int k = 0; k < MAX_DIMENSIONS; ++k)
    v->dimensionSizes[k] = k < d.dimensionCount ? static_cast<int32_t>(d.dimensionSizes[k]) : 0;
  switch (d.type) {
    case VARIABLE_INTEGER:
      return AllocateIntegerVariable(d.variableNumber, d.intValue);
    case VARIABLE_DECIMAL:
      return AllocateDecimalVariable(d.variableNumber, d.decimalValue);
    case VARIABLE_STRING: {
      // Cleared first: an expression that gives no text leaves the empty
      // text, never the previous definition's.
      scratch[0] = '\0';
      EvalStringExpression(scratch, d.stringExpression, d.stringExpressionLength);
      return AllocateStringVariable(d.variableNumber, scratch, std::strlen(scratch));
    }
    default:
      return 0;
  }
}

// Walks the kept definitions and creates those `applies` selects; stops at
// the first failure.
template <class Selects>
int32_t CreateSelectedVariables(Selects applies) {
  auto* scratch = static_cast<char*>(std::malloc(TEXT_BUFFER_SIZE));
  if (scratch == nullptr) {
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  const VariableDefinitions& defs = g_variableDefinitions;
  size_t offset = DEFINITIONS_OFFSET;
  int32_t result = 0;
  VariableDefinition d;
  for (uint32_t i = 0; i < defs.count && ReadVariableDefinition(defs.block, defs.size, &offset, &d); ++i) {
    if (!applies(d)) continue;
    if (CreateDefinedVariable(d, scratch) != 0) {
      result = -1;
      break;
    }
  }
  std::free(scratch);
  return result;
}

}  // namespace

bool ReadVariableDefinition(const uint8_t* block, size_t size, size_t* offset, VariableDefinition* out) {
  ByteReader in{block, size};
  if (!in.Seek(*offset)) return false;
  VariableDefinition d{};
  d.definitionClass = in.U8();
  d.scope = in.U8();
  d.scriptFile = in.U16();
  d.variableNumber = in.U16();
  d.type = in.U8();
  d.dimensionCount = in.U8();
  // A record holds at most 8 dimensions.
  if (in.failed || d.dimensionCount > MAX_DIMENSIONS) return false;
  for (int i = 0; i < d.dimensionCount; ++i) d.dimensionSizes[i] = in.U32();
  switch (d.type) {
    case VARIABLE_INTEGER:
      d.intValue = static_cast<int64_t>(in.U64());
      break;
    case VARIABLE_DECIMAL: {
      const uint64_t bits = in.U64();
      std::memcpy(&d.decimalValue, &bits, sizeof bits);
      break;
    }
    case VARIABLE_STRING:
      d.stringExpressionLength = in.U16();
      d.stringExpression = in.Bytes(d.stringExpressionLength);
      break;
    default:
      break;
  }
  if (in.failed) return false;
  *offset = in.position;
  *out = d;
  return true;
}

void ResetVariableDefinitions() {
  std::free(g_variableDefinitions.block);
  g_variableDefinitions = VariableDefinitions{};
}

int32_t LoadVariableDefinitions() {
  ResetVariableDefinitions();
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(VARIABLE_DEFINITIONS_FILE, &size);
  if (block == nullptr) return -1;
  return LoadVariableDefinitionsFromBlock(block, size);
}

int32_t LoadVariableDefinitionsFromBlock(uint8_t* block, uint32_t size) {
  ResetVariableDefinitions();
  ByteReader in{block, size};
  in.Seek(8);
  const uint16_t count = in.U16();
  // Every definition must fit, so that later walks need no checks.
  bool fits = !in.failed;
  size_t offset = DEFINITIONS_OFFSET;
  VariableDefinition d;
  for (uint32_t i = 0; fits && i < count; ++i) fits = ReadVariableDefinition(block, size, &offset, &d);
  if (!fits) {
    std::free(block);
    ReportDamagedFile(VARIABLE_DEFINITIONS_FILE);
    return -1;
  }
  g_variableDefinitions = VariableDefinitions{block, size, count};
  return 0;
}

int32_t CreateFileVariables(int32_t selector) {
  return CreateSelectedVariables([selector](const VariableDefinition& d) {
    return (selector == -1 && (d.definitionClass == 1 || d.definitionClass == 3)) ||
           (d.definitionClass == 2 && d.scriptFile == selector);
  });
}

int32_t ResetVariables(int32_t selector, uint32_t integerMask, uint32_t decimalMask, uint32_t stringMask) {
  return CreateSelectedVariables([=](const VariableDefinition& d) {
    if (selector != -1 || d.definitionClass != 1) return false;
    if (d.scope < 1 || d.scope > 4) return true;
    const uint32_t mask = d.type == VARIABLE_INTEGER   ? integerMask
                          : d.type == VARIABLE_DECIMAL ? decimalMask
                          : d.type == VARIABLE_STRING  ? stringMask
                                                       : 0;
    return (mask >> (d.scope - 1) & 1) != 0;
  });
}

}  // namespace vt
