// The command definitions of the compiled project and the command table.
// Every instruction names its command by a code 0..118; the definitions
// say, per command, its name and how each argument id is evaluated and
// checked. The command table holds the handler of every code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/script_runtime.h"

namespace vt {

inline constexpr int COMMAND_SLOT_COUNT = 119;
inline constexpr int FILE_ERROR_TEXT_COUNT = 37;
inline constexpr int KEY_CODE_MAP_SIZE = 256;
inline constexpr int OPTION_FLAG_COUNT = 128;
inline constexpr const char* COMMAND_DEFINITIONS_FILE = "vtbin\\vtc.vbn";

// Argument evaluation types; any other value leaves the argument
// unevaluated (our writers use EVAL_UNEVALUATED).
inline constexpr uint8_t EVAL_NUMBER = 0;
inline constexpr uint8_t EVAL_STRING = 1;
inline constexpr uint8_t EVAL_RAW = 2;
inline constexpr uint8_t EVAL_UNEVALUATED = 3;

// Pointers into the definitions file block, which stays allocated for the
// run. Every array has slotCount entries: at least one per command slot, so
// that a file with fewer definitions than slots leaves the missing commands
// without arguments instead of short tables.
struct CommandDefinitions {
  int32_t count;                    // definitions in the file
  int32_t slotCount;                // entries of each array: max(count, 119)
  const char** commandNames;        // by slot; "" for a slot the file does not define
  uint8_t* argumentCounts;          // by slot: A
  const char*** argumentNames;      // per slot, A texts by argument id
  const uint8_t** evaluationTypes;  // per slot, A bytes by argument id
  const uint8_t** checkClasses;     // per slot, A bytes by argument id
};

extern CommandDefinitions g_commandDefinitions;
// Texts of the standard library's file errors by errno value 0..36.
extern const char* g_fileErrorTexts[FILE_ERROR_TEXT_COUNT];
// Entry k: the key-state index of script key number k.
extern uint8_t g_keyCodeMap[KEY_CODE_MAP_SIZE];
extern CommandHandler g_commandTable[COMMAND_SLOT_COUNT];
// Engine option flags set by the script; only byte 1 is read (by the layer
// set command). Every byte is 1 from engine initialisation.
extern uint8_t g_commandOptionFlags[OPTION_FLAG_COUNT];

// Reads "vtbin\vtc.vbn" and fills the definitions, the file-error texts, the
// key-code map and the command table. 0 on success, -1 after a report.
int32_t LoadCommandDefinitions();
// The same from a block already read (malloc'd; the definitions keep it).
int32_t LoadCommandDefinitionsFromBlock(uint8_t* block, uint32_t size);

// One handler of the command table and its slot.
struct SlotHandler {
  int slot;
  CommandHandler handler;
};
// The handlers the table is filled with, handed over by the wiring
// (shell/wiring/command_slots.h) before a project loads; the list stays the
// caller's and must live for the run. Until then (or after an empty list)
// every slot holds CmdUnknown.
void SetCommandHandlers(const SlotHandler* handlers, size_t count);
// Sets every slot to CmdUnknown, then stores the handlers handed over
// (slots outside the table are passed over). Called when the definitions
// are read.
void InstallCommandHandlers();

// The definition of argument id `id` of command `slot`: its evaluation type,
// check class and name. An id or slot the definitions do not cover reads as
// unevaluated (type 0xFF), class 0 and the empty name.
uint8_t ArgumentEvaluationType(int slot, int id);
uint8_t ArgumentCheckClass(int slot, int id);
const char* ArgumentName(int slot, int id);
const char* CommandName(int slot);

// The text for a file error of the table's numbering (0..36, the numbering
// of the compiler's C runtime); a value the table does not cover gives a
// fixed text of ours.
const char* FileErrorText(int errorNumber);
// The table's number of a host errno value, matched by meaning (the host
// numbers differ above 34); -1 for a value the table has no entry for.
int FileErrorNumberOfErrno(int hostErrno);
// The text for a host errno value (what a failed file operation reports).
const char* FileErrorTextOfErrno(int hostErrno);

// Commands that do nothing: they return 0 without evaluating arguments
// (also the evaluator's no-operation opcode).
int32_t CmdNoOperation();
// The slots that hold it.
inline constexpr uint8_t SLOT_NO_OPERATION_9 = 9;
inline constexpr uint8_t SLOT_NO_OPERATION_52 = 52;
inline constexpr uint8_t SLOT_NO_OPERATION_75 = 75;
inline constexpr uint8_t SLOT_NO_OPERATION_78 = 78;
inline constexpr uint8_t SLOT_NO_OPERATION_80 = 80;
inline constexpr uint8_t SLOT_NO_OPERATION_81 = 81;
inline constexpr uint8_t SLOT_NO_OPERATION_82 = 82;

// Option flags (the command: script/commands/option_flags_command.h): for
// every argument id d from 2 to 120 that is given, byte d - 1 takes the low
// byte of its value. `given` and `values` are indexed by argument id and
// hold `count` entries.
void ApplyOptionFlags(const uint8_t* given, const int64_t* values, int count);

// Frees the definitions, sets the table to CmdUnknown and the option flags
// to 1.
void ResetCommandTable();

}  // namespace vt
