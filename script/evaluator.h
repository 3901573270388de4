// The expression machine. Every operand of a compiled instruction is a small
// program of expression bytecode: instructions [u8 opcode][u16 operand
// length L, little-endian][L operand bytes], run in order on a stack of
// values until the operand's length is used up. The entry point the caller
// picks (by the operand's expression kind, g_evaluatorTable) decides whether
// the machine computes in int64 or double and whether the result is a
// number or a text. A variable named in the operand is remembered as the
// last variable reference so that a command can write back into it.
//
// Bytecode comes from files: every operand length, stack push, text and
// index list is checked, and a malformed program is refused with a report
// (900030 where the error has no code of its own).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr int VALUE_STACK_SIZE = 1024;
inline constexpr int TEXT_BUFFER_COUNT = 1024;  // text numbers 1..1023; 0 = a number
inline constexpr size_t TEXT_BUFFER_SIZE = 4096;
inline constexpr int MAX_INDEX_VALUES = 8;
inline constexpr int MAX_INDEX_DEPTH = 32;

// Evaluation modes: odd modes compute in int64, even modes in double; 3 and 4
// leave a text as the result.
inline constexpr uint8_t EVAL_MODE_INTEGER = 1;
inline constexpr uint8_t EVAL_MODE_DECIMAL = 2;
inline constexpr uint8_t EVAL_MODE_TEXT_INTEGER = 3;
inline constexpr uint8_t EVAL_MODE_TEXT_DECIMAL = 4;

// Expression kinds of an operand's argument record: the index of its
// entries in g_evaluatorTable.
inline constexpr uint8_t KIND_INTEGER = 1;
inline constexpr uint8_t KIND_DECIMAL = 2;
inline constexpr uint8_t KIND_TEXT = 3;

// Reference sigils of variable operands.
inline constexpr uint8_t SIGIL_NONE = 0;
inline constexpr uint8_t SIGIL_BACKQUOTE = 1;  // '`'
inline constexpr uint8_t SIGIL_HASH = 2;       // '#'

struct ValueSlot {
  int64_t intValue;
  double decimalValue;
  uint16_t text;  // text number; 0 when the slot holds a number
};

struct IndexListFrame {
  int32_t placeholder;  // value-stack position of the list's placeholder slot
  int32_t variable;
  uint8_t sigil;
};

struct LastVariableReference {
  int32_t variable;
  int64_t element;
  uint8_t sigil;
  uint8_t wholeArray;
};

struct EvaluatorState {
  uint8_t evalMode;
  int32_t valueTop;  // the next free slot
  ValueSlot values[VALUE_STACK_SIZE];
  // Text buffers by number, allocated on first use and kept; with the
  // length of the text each holds.
  char* texts[TEXT_BUFFER_COUNT];
  uint16_t textLengths[TEXT_BUFFER_COUNT];
  int32_t textTop;  // the next free text number
  int8_t indexDepth;
  IndexListFrame indexLists[MAX_INDEX_DEPTH];
  // The indices of the list closed last.
  int64_t indexValues[MAX_INDEX_VALUES];
  int32_t indexCount;
  LastVariableReference lastReference;
  int32_t lastRunResult;  // what the last RunExpression returned: 0 or -1
  // The result of a text mode: slot 0's text, or null.
  const char* resultText;
  int32_t resultLength;
};

extern EvaluatorState g_evaluator;
// Set by the declaration commands around the evaluation of their operand:
// variables are then recorded with their index list instead of being read.
extern uint8_t g_declarationMode;
// Set when an expression named a variable while variables are refused.
extern uint8_t g_expressionRefused;
// 1 while the opcode table allows the variable opcodes (InstallOpcodeTable).
extern uint8_t g_variablesAllowed;

// An opcode handler: the instruction's operand bytes. The low byte of the
// result non-zero ends the run as failed.
using OpcodeHandler = int32_t (*)(const uint8_t* operand, uint32_t length);
// The opcode table: built once, with variables allowed, before anything runs.
extern std::array<OpcodeHandler, 256> g_opcodeTable;

// Allows or refuses the variable opcodes of the table; refused, they fail
// and set g_expressionRefused (constant expressions at script load).
void InstallOpcodeTable(int8_t variablesAllowed);

// Runs a program in the current evalMode: 0, or -1 when a handler failed
// (the rest of the program is skipped). The program is translated into a
// plan (script/expression_plan.h) and the plan runs; the argument records
// of loaded script files have theirs made when the file loads.
int32_t RunExpression(const uint8_t* bytecode, uint32_t length);
// The same by decoding and dispatching every instruction as it comes: the
// reference the translated plans are compared with.
int32_t RunExpressionDecoded(const uint8_t* bytecode, uint32_t length);

// The entry points. None reports a failed run: each returns what slot 0
// holds. The text entries copy slot 0's text into buffer (TEXT_BUFFER_SIZE
// bytes) and return its length; without a text they leave the buffer alone
// and return 0.
int64_t EvalIntExpression(const uint8_t* bytecode, uint32_t length);
int64_t EvalDecimalExpressionAsInt(const uint8_t* bytecode, uint32_t length);
double EvalIntExpressionAsDouble(const uint8_t* bytecode, uint32_t length);
double EvalDecimalExpression(const uint8_t* bytecode, uint32_t length);
int32_t EvalStringExpression(char* buffer, const uint8_t* bytecode, uint32_t length);
int32_t EvalStringExpressionDecimal(char* buffer, const uint8_t* bytecode, uint32_t length);

// The entry points of one expression kind. Kinds without an entry (0, 5
// and above 9; integer and text for 6..9) hold entries that report 900030
// and return 0, 0.0 or leave the text alone; HasEvaluatorEntry tells them
// apart.
struct EvaluatorEntry {
  int64_t (*integer)(const uint8_t* bytecode, uint32_t length);
  double (*decimal)(const uint8_t* bytecode, uint32_t length);
  int32_t (*text)(char* buffer, const uint8_t* bytecode, uint32_t length);
};
extern const std::array<EvaluatorEntry, 256> g_evaluatorTable;
enum class EvaluatorResult : uint8_t { INTEGER, DECIMAL, TEXT };
bool HasEvaluatorEntry(uint8_t kind, EvaluatorResult result);

// Double to text by "%f" (six decimals), independent of the process locale;
// "inf", "-inf" and "nan" for the values without digits. Returns the length
// written into out (at most 400 bytes with the terminator are needed).
size_t FormatDecimalFixed(double value, char* out, size_t outSize);

// A text read as a number by the rules of 'i': "0x" and 1 to 16 hexadecimal
// digits give an integer (other digit counts are refused); otherwise the
// whole text must hold only digits, '.' and '-' (else NOT_A_NUMBER), and a
// text with a '.' gives a decimal, any other (the empty text too) an
// integer. Independent of the process locale.
enum class NumberText : uint8_t { INTEGER, DECIMAL, REFUSED, NOT_A_NUMBER };
NumberText ParseNumberText(const char* text, size_t length, int64_t* integer, double* decimal);

// Back to start-up state: the buffers freed, no last reference, the modes
// cleared, the opcode table with variables allowed.
void ResetEvaluator();

}  // namespace vt
