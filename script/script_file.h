// Compiled script files. Each script source is one file "vtbin\vtt%05d.vbn",
// loaded the first time a task needs it and kept for the run. Loading
// descrambles the file's four areas, points every instruction at its first
// argument record and gives it its handler in a step table, so that the
// scheduler never decodes an instruction; jumps and calls whose label is a
// constant text get the label's index at load time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"
#include "script/script_runtime.h"

namespace vt {

struct ScriptPlans;  // script/expression_plan.h

inline constexpr const char* SCRIPT_FILE_NAME_FORMAT = "vtbin\\vtt%05d.vbn";
inline constexpr size_t SCRIPT_HEADER_SIZE = 32;
inline constexpr size_t INSTRUCTION_SIZE = 4;
inline constexpr size_t ARGUMENT_RECORD_SIZE = 12;
inline constexpr size_t LINE_ENTRY_SIZE = 4;

// Added to a label index in a jump's first record length field: any of the
// top four bits set marks the field as a resolved label.
inline constexpr uint32_t RESOLVED_LABEL_FLAG = 0x10000000;

// Byte offsets inside an argument record.
inline constexpr size_t ARG_ID = 0;
inline constexpr size_t ARG_KIND = 2;
inline constexpr size_t ARG_OPERATOR = 3;
inline constexpr size_t ARG_LENGTH = 4;
inline constexpr size_t ARG_OFFSET = 8;

struct LoadedScript {
  int32_t instructionCount;
  StepTable* stepTable;
  uint8_t* flagBytes;          // byte 2 of every instruction
  uint8_t* argCounts;          // byte 1 of every instruction
  const uint8_t** argRecords;  // first argument record of every instruction
  const uint8_t* exprArea;     // inside the file block
  const int32_t* lineTable;    // source line of every instruction
  uint32_t exprAreaSize;       // bound for the operand ranges of the records
  uint8_t* block;              // the file, descrambled
  uint32_t blockSize;
  ScriptPlans* plans;  // the translated operands of the argument records; null: none
};

// 1 when script file n is loaded (now or before), 0 when loading failed
// (after the error report with the quit flag).
int32_t LoadScriptFile(uint16_t fileNumber);
// The same for a file already read into `block` (malloc'd; the loaded file
// keeps it, a refused one frees it).
int32_t LoadScriptFileFromBlock(uint16_t fileNumber, uint8_t* block, uint32_t size);

// XORs byte i of an area with key byte i mod 4 (scrambling and descrambling
// are the same operation).
void ScrambleArea(uint8_t* area, size_t size, const uint8_t key[4]);

// Reads the little-endian fields of an argument record.
inline uint32_t ArgumentField32(const uint8_t* record, size_t offset) { return ReadLe32(record + offset); }
inline uint16_t ArgumentField16(const uint8_t* record, size_t offset) { return ReadLe16(record + offset); }

// Points a task at loaded script file n: copies the file's pointers, its
// instruction count and expression area size into the context.
void CopyScriptPointers(TaskContext* ctx, uint16_t fileNumber);

// Frees every loaded file and empties its slot (the slots stay).
void FreeLoadedScripts();

}  // namespace vt
