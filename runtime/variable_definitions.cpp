// The variable definitions of the compiled project and the creation of the
// variables they describe: the start-up variables at project load, a script
// file's own variables when that file is loaded.
#include <cstdlib>
#include <cstring>

#include "runtime/compiled_file.h"
#include "runtime/compiled_project.h"
#include "runtime/errors.h"
#include "runtime/variables.h"

namespace vt {

VariableDefinitions g_variableDefinitions = {};

namespace {
constexpr size_t DEFINITIONS_OFFSET = 10;
constexpr size_t SCRATCH_SIZE = 4096;

// The initial text of a string variable: its string expression evaluated
// into out. SEAM: the expression evaluator is not part of the engine yet;
// until it is, every string variable starts with the empty text that the
// caller left in out.
void EvaluateInitialText(const VariableDefinition& definition, char* out, size_t outSize) {
  (void)definition;
  (void)out;
  (void)outSize;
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
  auto* scratch = static_cast<char*>(std::malloc(SCRATCH_SIZE));
  if (scratch == nullptr) {
    ReportScriptError(100010, 1);
    return -1;
  }
  const VariableDefinitions& defs = g_variableDefinitions;
  size_t offset = DEFINITIONS_OFFSET;
  int32_t result = 0;
  VariableDefinition d;
  for (uint32_t i = 0; i < defs.count && ReadVariableDefinition(defs.block, defs.size, &offset, &d); ++i) {
    const bool applies = (selector == -1 && (d.definitionClass == 1 || d.definitionClass == 3)) ||
                         (d.definitionClass == 2 && d.scriptFile == selector);
    if (!applies) continue;
    if (g_variableTable == nullptr || d.variableNumber > g_variableCount) {
      ReportError(900070, 1);
      result = -1;
      break;
    }
    VariableRecord& v = *g_variableTable[d.variableNumber];
    v.scope = d.scope;
    v.type = static_cast<int8_t>(d.type);
    v.dimensionCount = static_cast<int8_t>(d.dimensionCount);
    for (int k = 0; k < MAX_DIMENSIONS; ++k)
      v.dimensionSizes[k] = k < d.dimensionCount ? static_cast<int32_t>(d.dimensionSizes[k]) : 0;
    int32_t allocated = 0;
    switch (d.type) {
      case VARIABLE_INTEGER:
        allocated = AllocateIntegerVariable(d.variableNumber, d.intValue);
        break;
      case VARIABLE_DECIMAL:
        allocated = AllocateDecimalVariable(d.variableNumber, d.decimalValue);
        break;
      case VARIABLE_STRING:
        // The scratch text is cleared first so that an expression that gives
        // no text leaves the empty text, never the previous definition's.
        scratch[0] = '\0';
        EvaluateInitialText(d, scratch, SCRATCH_SIZE);
        allocated = AllocateStringVariable(d.variableNumber, scratch, std::strlen(scratch));
        break;
      default:
        break;
    }
    if (allocated != 0) {
      result = -1;
      break;
    }
  }
  std::free(scratch);
  return result;
}

}  // namespace vt
