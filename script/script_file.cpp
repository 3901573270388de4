#include "script/script_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "data/compiled_file.h"
#include "data/loader_tables.h"
#include "script/assignment.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/evaluator.h"
#include "script/expression_plan.h"
#include "script/flow_control.h"
#include "script/labels.h"
#include "script/script_list.h"
#include "script/variable_definitions.h"

namespace vt {

namespace {

// Text buffers of the evaluator hold 4096 bytes.
constexpr size_t LABEL_BUFFER_SIZE = 4096;

// What the header says, checked against the block.
struct ScriptLayout {
  int32_t instructionCount = 0;
  size_t instructionOffset = 0;
  size_t argumentOffset = 0;
  size_t argumentSize = 0;
  size_t expressionOffset = 0;
  size_t expressionSize = 0;
  size_t lineOffset = 0;
  size_t lineSize = 0;
};

int32_t HeaderI32(const uint8_t* block, size_t offset) { return static_cast<int32_t>(ArgumentField32(block, offset)); }

// The areas must lie in the block and hold what N and the argument counts
// need; the checks run in 64-bit arithmetic so that no sum wraps.
bool ReadLayout(const uint8_t* block, uint32_t size, ScriptLayout* out) {
  if (size < SCRIPT_HEADER_SIZE) return false;
  const int64_t count = HeaderI32(block, 8);
  const int64_t sizes[4] = {HeaderI32(block, 12), HeaderI32(block, 16), HeaderI32(block, 20), HeaderI32(block, 24)};
  if (count < 0) return false;
  for (int64_t s : sizes)
    if (s < 0) return false;
  if (static_cast<int64_t>(SCRIPT_HEADER_SIZE) + sizes[0] + sizes[1] + sizes[2] + sizes[3] > size) return false;
  if (sizes[0] < count * static_cast<int64_t>(INSTRUCTION_SIZE)) return false;
  if (sizes[3] < count * static_cast<int64_t>(LINE_ENTRY_SIZE)) return false;
  if (sizes[1] % static_cast<int64_t>(ARGUMENT_RECORD_SIZE) != 0) return false;
  out->instructionCount = static_cast<int32_t>(count);
  out->instructionOffset = SCRIPT_HEADER_SIZE;
  out->argumentOffset = out->instructionOffset + static_cast<size_t>(sizes[0]);
  out->argumentSize = static_cast<size_t>(sizes[1]);
  out->expressionOffset = out->argumentOffset + out->argumentSize;
  out->expressionSize = static_cast<size_t>(sizes[2]);
  out->lineOffset = out->expressionOffset + out->expressionSize;
  out->lineSize = static_cast<size_t>(sizes[3]);
  return true;
}

void FreeScript(LoadedScript* script) {
  if (script == nullptr) return;
  if (script->stepTable != nullptr) {
    std::free(script->stepTable->entries[0]);
    std::free(script->stepTable->entries[1]);
    std::free(script->stepTable);
  }
  std::free(script->flagBytes);
  std::free(script->argCounts);
  std::free(const_cast<uint8_t**>(script->argRecords));
  std::free(const_cast<int32_t*>(script->lineTable));
  std::free(script->block);
  FreeScriptPlans(script->plans);
  std::free(script);
}

// Allocates the script's arrays for N instructions; false when out of memory.
bool AllocateArrays(LoadedScript* script, size_t count) {
  const size_t n = count == 0 ? 1 : count;
  script->stepTable = static_cast<StepTable*>(std::calloc(1, sizeof(StepTable)));
  if (script->stepTable == nullptr) return false;
  script->stepTable->entries[0] = static_cast<CommandHandler*>(std::calloc(n, sizeof(CommandHandler)));
  script->stepTable->entries[1] = static_cast<CommandHandler*>(std::calloc(n, sizeof(CommandHandler)));
  script->flagBytes = static_cast<uint8_t*>(std::calloc(n, 1));
  script->argCounts = static_cast<uint8_t*>(std::calloc(n, 1));
  script->argRecords = static_cast<const uint8_t**>(std::calloc(n, sizeof(uint8_t*)));
  script->lineTable = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  return script->stepTable->entries[0] != nullptr && script->stepTable->entries[1] != nullptr &&
         script->flagBytes != nullptr && script->argCounts != nullptr && script->argRecords != nullptr &&
         script->lineTable != nullptr;
}

// Restores the full opcode table however pre-resolution ends.
struct VariablesRefused {
  VariablesRefused() { InstallOpcodeTable(0); }
  ~VariablesRefused() { InstallOpcodeTable(1); }
  VariablesRefused(const VariablesRefused&) = delete;
  VariablesRefused& operator=(const VariablesRefused&) = delete;
};

// Evaluates a record's operand as a constant text and looks the text up as a
// label: the label index, or -1 when the operand does not lie in the
// expression area, reads a variable, gives no text or names no label.
int32_t ResolveConstantLabel(const LoadedScript& script, const uint8_t* record) {
  const uint32_t length = ArgumentField32(record, ARG_LENGTH);
  const uint32_t offset = ArgumentField32(record, ARG_OFFSET);
  if (static_cast<uint64_t>(offset) + length > script.exprAreaSize) return -1;
  // The evaluator leaves the buffer alone when the result is no text: start
  // from an empty one so that no earlier text is taken for this operand.
  static char buffer[LABEL_BUFFER_SIZE];
  buffer[0] = '\0';
  g_expressionRefused = 0;
  const int32_t textLength = EvalStringExpression(buffer, script.exprArea + offset, length);
  if (g_expressionRefused != 0 || textLength <= 0 || static_cast<size_t>(textLength) >= LABEL_BUFFER_SIZE) return -1;
  return FindLabel(buffer, textLength);
}

void PutField32(uint8_t* record, size_t offset, uint32_t value) { WriteLe32(record + offset, value); }

void PutField16(uint8_t* record, size_t offset, uint16_t value) { WriteLe16(record + offset, value); }

// Jumps and calls whose label is a constant text get the label's index, so
// that they skip the label search at run time.
void ResolveLabels(const LoadedScript& script) {
  VariablesRefused refused;
  for (int32_t i = 0; i < script.instructionCount; ++i) {
    const uint8_t count = script.argCounts[i];
    if (count == 0) continue;
    auto* first = const_cast<uint8_t*>(script.argRecords[i]);
    const uint8_t code = script.block[SCRIPT_HEADER_SIZE + INSTRUCTION_SIZE * static_cast<size_t>(i)];
    if (code == SLOT_GOTO) {
      const int32_t label = ResolveConstantLabel(script, first);
      if (label >= 0) PutField32(first, ARG_LENGTH, static_cast<uint32_t>(label) + RESOLVED_LABEL_FLAG);
    } else if (code == SLOT_GOSUB) {
      for (uint8_t k = 0; k < count; ++k) {
        uint8_t* record = first + ARGUMENT_RECORD_SIZE * k;
        if (record[ARG_ID] != 0) continue;
        PutField16(record, ARG_KIND, 0);
        const int32_t label = ResolveConstantLabel(script, record);
        // The field holds 16 bits; a larger index stays unresolved rather
        // than naming another label.
        if (label > 0 && label <= 0xFFFF) PutField16(record, ARG_KIND, static_cast<uint16_t>(label));
      }
    }
  }
}

// Builds the loaded form of a block whose layout has been checked; null when
// the argument counts pass the argument area (*damaged set) or memory ran out.
LoadedScript* BuildScript(uint8_t* block, uint32_t size, const ScriptLayout& layout, bool* damaged) {
  *damaged = false;
  auto* script = static_cast<LoadedScript*>(std::calloc(1, sizeof(LoadedScript)));
  if (script == nullptr) return nullptr;
  script->block = block;
  script->blockSize = size;
  const size_t count = static_cast<size_t>(layout.instructionCount);
  if (!AllocateArrays(script, count)) {
    script->block = nullptr;  // the caller still owns it
    FreeScript(script);
    return nullptr;
  }
  script->instructionCount = layout.instructionCount;
  script->exprArea = block + layout.expressionOffset;
  script->exprAreaSize = static_cast<uint32_t>(layout.expressionSize);

  const uint8_t* instructions = block + layout.instructionOffset;
  const uint8_t* lines = block + layout.lineOffset;
  auto* lineTable = const_cast<int32_t*>(script->lineTable);
  size_t recordOffset = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* instruction = instructions + INSTRUCTION_SIZE * i;
    const uint8_t code = instruction[0];
    const uint8_t argCount = instruction[1];
    if (recordOffset + ARGUMENT_RECORD_SIZE * argCount > layout.argumentSize) {
      *damaged = true;
      script->block = nullptr;
      FreeScript(script);
      return nullptr;
    }
    script->argRecords[i] = block + layout.argumentOffset + recordOffset;
    recordOffset += ARGUMENT_RECORD_SIZE * argCount;
    script->stepTable->entries[0][i] = PauseGate;
    CommandHandler handler = code < COMMAND_SLOT_COUNT ? g_commandTable[code] : nullptr;
    script->stepTable->entries[1][i] = handler != nullptr ? handler : CmdUnknown;
    script->argCounts[i] = argCount;
    script->flagBytes[i] = instruction[2];
    // The line area may be unaligned: read each entry byte by byte.
    lineTable[i] = static_cast<int32_t>(ArgumentField32(lines, LINE_ENTRY_SIZE * i));
  }
  return script;
}

// Whether the command definitions cover every command code of the file
// below the table's size. A definition file too short for the commands the
// scripts use (a count of 0 or 1, a file of zeros) would run them with none
// of their arguments evaluated.
bool CommandsDefined(const uint8_t* block, const ScriptLayout& layout) {
  const uint8_t* instructions = block + layout.instructionOffset;
  for (int32_t i = 0; i < layout.instructionCount; ++i) {
    const uint8_t code = instructions[INSTRUCTION_SIZE * static_cast<size_t>(i)];
    if (code < COMMAND_SLOT_COUNT && code >= g_commandDefinitions.count) return false;
  }
  return true;
}

bool SlotExists(uint16_t fileNumber) { return g_loadedScripts != nullptr && fileNumber < g_loadedScriptCount; }

}  // namespace

void ScrambleArea(uint8_t* area, size_t size, const uint8_t key[4]) {
  // Eight bytes at a time: the key pattern repeats every four bytes, and the
  // area starts at key byte 0.
  uint8_t pattern[8];
  for (int i = 0; i < 8; ++i) pattern[i] = key[i & 3];
  uint64_t word = 0;
  std::memcpy(&word, pattern, 8);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t v;
    std::memcpy(&v, area + i, 8);
    v ^= word;
    std::memcpy(area + i, &v, 8);
  }
  for (; i < size; ++i) area[i] ^= key[i & 3];
}

int32_t LoadScriptFile(uint16_t fileNumber) {
  if (!SlotExists(fileNumber)) {
    ReportError(ERROR_SCRIPT_NUMBER, 1);
    return 0;
  }
  if (g_loadedScripts[fileNumber] != nullptr) return 1;
  char name[32];
  std::snprintf(name, sizeof name, SCRIPT_FILE_NAME_FORMAT, fileNumber);
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(name, &size);
  if (block == nullptr) return 0;
  return LoadScriptFileFromBlock(fileNumber, block, size);
}

int32_t LoadScriptFileFromBlock(uint16_t fileNumber, uint8_t* block, uint32_t size) {
  if (!SlotExists(fileNumber)) {
    std::free(block);
    ReportError(ERROR_SCRIPT_NUMBER, 1);
    return 0;
  }
  if (g_loadedScripts[fileNumber] != nullptr) {
    std::free(block);
    return 1;
  }
  char name[32];
  std::snprintf(name, sizeof name, SCRIPT_FILE_NAME_FORMAT, fileNumber);
  ScriptLayout layout;
  if (!ReadLayout(block, size, &layout)) {
    std::free(block);
    ReportDamagedFile(name);
    return 0;
  }
  ScrambleArea(block + layout.instructionOffset, layout.argumentOffset - layout.instructionOffset, g_scriptKey.data());
  ScrambleArea(block + layout.argumentOffset, layout.argumentSize, g_scriptKey.data());
  ScrambleArea(block + layout.expressionOffset, layout.expressionSize, g_scriptKey.data());
  ScrambleArea(block + layout.lineOffset, layout.lineSize, g_scriptKey.data());

  if (!CommandsDefined(block, layout)) {
    std::free(block);
    ReportDamagedFile(COMMAND_DEFINITIONS_FILE);
    return 0;
  }
  bool damaged = false;
  LoadedScript* script = BuildScript(block, size, layout, &damaged);
  if (script == nullptr) {
    std::free(block);
    if (damaged)
      ReportDamagedFile(name);
    else
      ReportError(ERROR_OUT_OF_MEMORY, 1);
    return 0;
  }
  ResolveLabels(*script);
  // Every operand is translated once, after the labels are resolved; a file
  // whose plans found no memory runs its operands from their bytes.
  script->plans = TranslateScriptFile(*script, block + layout.argumentOffset);
  if (script->plans != nullptr) InstallCompiledAssignments(*script->plans, script->stepTable->entries[1]);
  // The slot is set only when the file is complete, so that a failed load
  // never leaves a half-built file behind.
  g_loadedScripts[fileNumber] = script;
  // The file stays loaded when its variables fail; the error has set the
  // quit flag.
  return CreateFileVariables(fileNumber) == 0 ? 1 : 0;
}

void CopyScriptPointers(TaskContext* ctx, uint16_t fileNumber) {
  const LoadedScript* script = g_loadedScripts[fileNumber];
  ctx->stepTable = script->stepTable;
  ctx->flagBytes = script->flagBytes;
  ctx->argCounts = script->argCounts;
  ctx->argRecords = script->argRecords;
  ctx->exprArea = script->exprArea;
  ctx->lineTable = script->lineTable;
  ctx->plans = script->plans;
  ctx->assignments = script->plans != nullptr ? script->plans->instructionAssignments.data() : nullptr;
  ctx->instructionCount = script->instructionCount;
  ctx->exprAreaSize = script->exprAreaSize;
  ctx->scriptFile = fileNumber;
}

void FreeLoadedScripts() {
  if (g_loadedScripts == nullptr) return;
  for (int32_t i = 0; i < g_loadedScriptCount; ++i) {
    FreeScript(g_loadedScripts[i]);
    g_loadedScripts[i] = nullptr;
  }
}

}  // namespace vt
