// Command arguments: a handler does not decode its instruction. It calls
// EvaluateCommandArguments with its slot, which evaluates every argument
// record of the current instruction as the command's definition says,
// checks each number against its range class and leaves the results in
// g_commandArguments, by position; positionOfId maps an argument id to its
// position (0 when the instruction does not give it). Arguments that name
// a variable also leave the variable and element, so a handler can write a
// result back. Also here: the operators with which handlers and the
// assignment command combine an old value with a new one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/int_math.h"

namespace vt {

inline constexpr int ARGUMENT_ID_COUNT = 100;      // ids 0..99
inline constexpr int MAX_ARGUMENT_POSITIONS = 99;  // positions 1..99
inline constexpr size_t ARGUMENT_TEXT_SIZE = 4096;

struct ArgumentEntry {
  int32_t argumentId;
  int32_t expressionKind;
  int32_t operatorNumber;  // how the value is applied to its target
  uint32_t operandLength;
  uint32_t operandOffset;  // within the file's expression area
  int64_t value;           // a number argument; 0 for the other types
  char* text;              // a string argument: ARGUMENT_TEXT_SIZE bytes, kept for the run
  const uint8_t* rawOperand;
  int32_t variable;  // the variable the expression named last
  int32_t element;
  uint8_t wholeArray;
};

struct CommandArguments {
  ArgumentEntry entries[MAX_ARGUMENT_POSITIONS + 1];  // by position 1..99
  uint8_t argumentCount;
  uint8_t positionOfId[ARGUMENT_ID_COUNT];
};

extern CommandArguments g_commandArguments;

// The argument of id `id` when the instruction gives it, else null.
inline const ArgumentEntry* GivenArgument(int id) {
  if (id < 0 || id >= ARGUMENT_ID_COUNT) return nullptr;
  const uint8_t p = g_commandArguments.positionOfId[id];
  return p != 0 ? &g_commandArguments.entries[p] : nullptr;
}

// The text of an argument, "" when it is absent or not a text.
inline const char* TextOf(const ArgumentEntry* a) { return a != nullptr && a->text != nullptr ? a->text : ""; }
// The text of the argument of id `id`, "" when the instruction does not give it.
inline const char* TextOf(int id) { return TextOf(GivenArgument(id)); }

// Evaluates and checks the arguments of g_currentInstruction of
// g_currentTask for command `slot`: 0, or -1 after the first reported
// failure (the remaining arguments are not evaluated).
int8_t EvaluateCommandArguments(uint8_t slot);
// The same for a call: every string argument is evaluated as a text of
// expression kind 3, whatever its record says.
int8_t EvaluateGosubParameters(uint8_t slot);

// Applies check class `checkClass` to *value: 0 when it passes (a value of
// the 32-bit range classes is then narrowed to the low 32 bits it was tested
// by), else -1 after the report naming the command and argument.
int8_t CheckArgumentValue(uint8_t slot, int id, uint8_t checkClass, int64_t* value);

// Sets the output element an argument names to 0, 0.0 or "" by its
// variable's type (the answer of a query that has nothing to report).
void ResetOutputElement(const ArgumentEntry* out);

// The operators of an argument (operatorNumber).
inline constexpr int32_t ASSIGN_SET = 0;
inline constexpr int32_t ASSIGN_ADD = 1;
inline constexpr int32_t ASSIGN_SUBTRACT = 2;
inline constexpr int32_t ASSIGN_MULTIPLY = 3;
inline constexpr int32_t ASSIGN_DIVIDE = 4;

// Operators 0 set, 1 add, 2 subtract, 3 multiply, 4 divide (unchanged by 0);
// any other gives current. Wrapping 64-bit arithmetic.
int64_t ApplyAssignOperator(int32_t op, int64_t current, int64_t operand);
// The same, with add limited to at most max, subtract to at least min,
// multiply and divide to min..max; set is not limited.
int64_t ApplyAssignOperatorClamped(int32_t op, int64_t current, int64_t operand, int64_t min, int64_t max);
// The same with only the lower limit, on subtract, multiply and divide.
int64_t ApplyAssignOperatorMin(int32_t op, int64_t current, int64_t operand, int64_t min);

// Element operators of the assignment command, by operator number: 0 set,
// 1 add, 2 subtract, 3 multiply, 4 divide, 5 remainder, 6 and, 7 or, 8 xor;
// 9..255 do nothing. An element outside the variable, or a variable of the
// other type, is left alone without an error.
// The operators on the element itself, for callers that hold it.
[[gnu::always_inline]] inline void ApplyIntOperator(uint8_t op, int64_t& e, int64_t operand) {
  switch (op) {
    case 0:
      e = operand;
      break;
    case 1:
      e = WrapAdd(e, operand);
      break;
    case 2:
      e = WrapSub(e, operand);
      break;
    case 3:
      e = WrapMul(e, operand);
      break;
    case 4:
      if (operand != 0) e = WrapDiv(e, operand);
      break;
    case 5:
      if (operand != 0) e = WrapRem(e, operand);
      break;
    case 6:
      e &= operand;
      break;
    case 7:
      e |= operand;
      break;
    case 8:
      e ^= operand;
      break;
    default:
      break;
  }
}
[[gnu::always_inline]] inline void ApplyDecimalOperator(uint8_t op, double& e, double operand) {
  switch (op) {
    case 0:
      e = operand;
      return;
    case 1:
      e += operand;
      return;
    case 2:
      e -= operand;
      return;
    case 3:
      e *= operand;
      return;
    case 4:
      if (operand != 0.0) e /= operand;
      return;
    default:
      break;
  }
  if (op > 8) return;
  // Remainder and the bit operators work on both values truncated.
  const int64_t a = TruncToInt64(e);
  const int64_t b = TruncToInt64(operand);
  if (op == 5) {
    if (b != 0) e = static_cast<double>(WrapRem(a, b));
  } else {
    e = static_cast<double>(op == 6 ? (a & b) : op == 7 ? (a | b) : (a ^ b));
  }
}
using IntElementOperator = void (*)(int32_t variable, int32_t element, int64_t operand);
using DecimalElementOperator = void (*)(int32_t variable, int32_t element, double operand);
struct AssignOperatorTable {
  IntElementOperator integer[256];
  DecimalElementOperator decimal[256];
};
extern AssignOperatorTable g_assignOperatorTable;
void InstallAssignOperators();

// Frees the argument texts and clears every entry.
void ResetCommandArguments();

}  // namespace vt
