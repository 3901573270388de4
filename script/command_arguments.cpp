#include "script/command_arguments.h"

#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "common/window_record.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/expression_plan.h"
#include "script/int_math.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/variables.h"

namespace vt {

CommandArguments g_commandArguments = {};
AssignOperatorTable g_assignOperatorTable = {};

namespace {

// Lower and upper bounds of check classes 1..23 (1 and 2 use the lower one
// only).
struct ClassBounds {
  int32_t lo;
  int32_t hi;
};
constexpr ClassBounds CLASS_BOUNDS[24] = {
    {0, 0},    {0, 0},      {1, 0},    {0, 1},    {0, 2},    {0, 3},    {1, 3},     {0, 4},
    {0, 8},    {1, 8},      {0, 15},   {0, 18},   {0, 256},  {1, 256},  {0, 512},   {0, 1024},
    {1, 1024}, {128, 1024}, {0, 2048}, {1, 2048}, {0, 8192}, {1, 8192}, {16, 8192}, {128, 8192},
};

// The range test of the 32-bit classes: only the low 32 bits of v count.
inline bool InRange32(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<uint32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(lo)) <=
         static_cast<uint32_t>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo));
}

inline int64_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

int8_t FailRange(uint8_t slot, int id, int64_t v, int32_t lo, int32_t hi) {
  ReportScriptErrorFormat(ERROR_ARGUMENT_RANGE, 1, CommandName(slot), ArgumentName(slot, id), v, lo, hi);
  return -1;
}

}  // namespace

int8_t CheckArgumentValue(uint8_t slot, int id, uint8_t checkClass, int64_t* value) {
  const int64_t v = *value;
  switch (checkClass) {
    case 1:
    case 2: {
      const int32_t lo = CLASS_BOUNDS[checkClass].lo;
      if (v >= lo) return 0;
      ReportScriptErrorFormat(ERROR_ARGUMENT_BELOW, 1, CommandName(slot), ArgumentName(slot, id), v, lo);
      return -1;
    }
    case 24:
      if (static_cast<uint32_t>(static_cast<uint32_t>(v) + 1) > 0x1000000u) {
        ReportScriptErrorFormat(ERROR_ARGUMENT_COLOUR_OR_NONE, 1, CommandName(slot), ArgumentName(slot, id), v);
        return -1;
      }
      break;
    case 25:
      if (static_cast<uint32_t>(v) > 0xFFFFFFu) {
        ReportScriptErrorFormat(ERROR_ARGUMENT_COLOUR, 1, CommandName(slot), ArgumentName(slot, id), v);
        return -1;
      }
      break;
    case 26:
    case 27: {
      const WindowRecord& w = MainWindow();
      const int32_t hi = (checkClass == 26 ? w.logicalWidth : w.logicalHeight) - 1;
      if (!InRange32(v, 0, hi)) return FailRange(slot, id, v, 0, hi);
      break;
    }
    case 28:
      if (v < 0) {
        ReportScriptErrorFormat(ERROR_ARGUMENT_NEGATIVE, 1, CommandName(slot), ArgumentName(slot, id), v);
        return -1;
      }
      if (v > 3) {
        ReportScriptErrorFormat(ERROR_ARGUMENT_ABOVE_3, 1, CommandName(slot), ArgumentName(slot, id), v, 3);
        return -1;
      }
      return 0;
    default:
      if (checkClass >= 3 && checkClass <= 23) {
        const ClassBounds b = CLASS_BOUNDS[checkClass];
        if (!InRange32(v, b.lo, b.hi)) return FailRange(slot, id, v, b.lo, b.hi);
        break;
      }
      return 0;  // class 0 and 29..255: no check
  }
  // The 32-bit classes test the low 32 bits only; the handler receives
  // exactly the value that was tested.
  *value = Low32(v);
  return 0;
}

namespace {

// The argument evaluation of both entry points; with textKind non-zero
// every string argument is evaluated with that kind's text entry instead of
// its record's.
int8_t EvaluateArguments(uint8_t slot, uint8_t textKind) {
  CommandArguments& args = g_commandArguments;
  std::memset(args.positionOfId, 0, sizeof args.positionOfId);
  args.argumentCount = 0;
  const TaskContext* task = g_currentTask;
  const int32_t instruction = g_currentInstruction;
  if (task == nullptr || task->argCounts == nullptr || task->argRecords == nullptr || instruction < 0 ||
      instruction >= task->instructionCount)
    return 0;
  const uint8_t count = task->argCounts[instruction];
  // Ids are 0..99 and positions 1..99; anything else cannot come from a
  // valid compiled file.
  if (count > MAX_ARGUMENT_POSITIONS) {
    ReportScriptError(ERROR_BAD_INSTRUCTION, 1);
    return -1;
  }
  args.argumentCount = count;
  const uint8_t* record = task->argRecords[instruction];
  for (int p = 1; p <= count; ++p, record += ARGUMENT_RECORD_SIZE) {
    ArgumentEntry& a = args.entries[p];
    a.argumentId = record[ARG_ID];
    a.expressionKind = record[ARG_KIND];
    a.operatorNumber = record[ARG_OPERATOR];
    a.operandLength = ArgumentField32(record, ARG_LENGTH);
    a.operandOffset = ArgumentField32(record, ARG_OFFSET);
    if (a.argumentId >= ARGUMENT_ID_COUNT) {
      ReportScriptError(ERROR_BAD_INSTRUCTION, 1);
      return -1;
    }
    args.positionOfId[a.argumentId] = static_cast<uint8_t>(p);

    const uint8_t type = ArgumentEvaluationType(slot, a.argumentId);
    a.value = 0;
    if (type != EVAL_NUMBER && type != EVAL_STRING && type != EVAL_RAW) continue;  // not evaluated
    if (uint64_t{a.operandOffset} + a.operandLength > task->exprAreaSize || task->exprArea == nullptr) {
      ReportScriptError(ERROR_BAD_BYTECODE, 1);
      return -1;
    }
    const uint8_t* operand = task->exprArea + a.operandOffset;
    if (type == EVAL_RAW) {
      a.rawOperand = operand;
      continue;
    }
    const uint8_t kind = type == EVAL_STRING && textKind != 0 ? textKind : static_cast<uint8_t>(a.expressionKind);
    if (type == EVAL_NUMBER) {
      a.value = EvaluateRecordInteger(task, record, kind, operand, a.operandLength);
    } else {
      if (a.text == nullptr) {
        a.text = static_cast<char*>(std::malloc(ARGUMENT_TEXT_SIZE));
        if (a.text == nullptr) {
          ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
          return -1;
        }
      }
      // An expression without a text result leaves the empty text, not the
      // previous instruction's.
      a.text[0] = '\0';
      EvaluateRecordText(task, record, kind, a.text, operand, a.operandLength);
    }
    const LastVariableReference& ref = g_evaluator.lastReference;
    a.variable = ref.variable;
    a.element = static_cast<int32_t>(ref.element);
    a.wholeArray = ref.wholeArray;
    // Only numbers are checked: the value of other types is not theirs.
    if (type == EVAL_NUMBER &&
        CheckArgumentValue(slot, a.argumentId, ArgumentCheckClass(slot, a.argumentId), &a.value) != 0)
      return -1;
  }
  return 0;
}

}  // namespace

int8_t EvaluateCommandArguments(uint8_t slot) { return EvaluateArguments(slot, 0); }

int8_t EvaluateGosubParameters(uint8_t slot) {
  // Call labels and text parameters are always texts of kind 3 (a resolved
  // label keeps its index where the record's kind stood).
  return EvaluateArguments(slot, 3);
}

int64_t ApplyAssignOperator(int32_t op, int64_t current, int64_t operand) {
  switch (op) {
    case 0:
      return operand;
    case 1:
      return WrapAdd(current, operand);
    case 2:
      return WrapSub(current, operand);
    case 3:
      return WrapMul(current, operand);
    case 4:
      return operand == 0 ? current : WrapDiv(current, operand);
    default:
      return current;
  }
}

// The limited forms compute in 128 bits, so a sum beyond 64 bits is limited
// instead of wrapping past the limit.
int64_t ApplyAssignOperatorClamped(int32_t op, int64_t current, int64_t operand, int64_t min, int64_t max) {
  const __int128 c = current;
  switch (op) {
    case 0:
      return operand;
    case 1:
      return ClampToRange(c + operand, INT64_MIN, max);
    case 2:
      return ClampToRange(c - operand, min, INT64_MAX);
    case 3:
      return ClampToRange(c * operand, min, max);
    case 4:
      if (operand == 0) return current;
      return ClampToRange(c / operand, min, max);
    default:
      return current;
  }
}

int64_t ApplyAssignOperatorMin(int32_t op, int64_t current, int64_t operand, int64_t min) {
  // Add has no limit here: it wraps as the plain form does.
  if (op == 1) return WrapAdd(current, operand);
  return ApplyAssignOperatorClamped(op, current, operand, min, INT64_MAX);
}

namespace {

// The element of an integer (or decimal) variable, or null when the element
// is outside it or the variable is of another type.
int64_t* IntElement(int32_t variable, int32_t element) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr || v->type != VARIABLE_INTEGER || v->intElements == nullptr || element < 0 ||
      element >= v->elementCount)
    return nullptr;
  return &v->intElements[element];
}

double* DecimalElement(int32_t variable, int32_t element) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr || v->type != VARIABLE_DECIMAL || v->decimalElements == nullptr || element < 0 ||
      element >= v->elementCount)
    return nullptr;
  return &v->decimalElements[element];
}

template <int Op>
void IntOperator(int32_t variable, int32_t element, int64_t operand) {
  int64_t* e = IntElement(variable, element);
  if (e != nullptr) ApplyIntOperator(Op, *e, operand);
}

template <int Op>
void DecimalOperator(int32_t variable, int32_t element, double operand) {
  double* e = DecimalElement(variable, element);
  if (e != nullptr) ApplyDecimalOperator(Op, *e, operand);
}

void NoIntOperator(int32_t, int32_t, int64_t) {}
void NoDecimalOperator(int32_t, int32_t, double) {}

const bool ASSIGN_OPERATORS_INSTALLED = (InstallAssignOperators(), true);

}  // namespace

void InstallAssignOperators() {
  AssignOperatorTable& t = g_assignOperatorTable;
  for (auto& op : t.integer) op = NoIntOperator;
  for (auto& op : t.decimal) op = NoDecimalOperator;
  const IntElementOperator integer[9] = {IntOperator<0>, IntOperator<1>, IntOperator<2>, IntOperator<3>, IntOperator<4>,
                                         IntOperator<5>, IntOperator<6>, IntOperator<7>, IntOperator<8>};
  const DecimalElementOperator decimal[9] = {DecimalOperator<0>, DecimalOperator<1>, DecimalOperator<2>,
                                             DecimalOperator<3>, DecimalOperator<4>, DecimalOperator<5>,
                                             DecimalOperator<6>, DecimalOperator<7>, DecimalOperator<8>};
  for (int k = 0; k < 9; ++k) {
    t.integer[k] = integer[k];
    t.decimal[k] = decimal[k];
  }
}

void ResetCommandArguments() {
  for (ArgumentEntry& a : g_commandArguments.entries) std::free(a.text);
  std::memset(&g_commandArguments, 0, sizeof g_commandArguments);
}

void ResetOutputElement(const ArgumentEntry* out) {
  const VariableRecord* v = VariableAt(out->variable);
  if (v == nullptr) return;
  if (v->type == VARIABLE_STRING) {
    WriteElementString(out->variable, out->element, "");
  } else if (v->type == VARIABLE_DECIMAL) {
    WriteElementDouble(out->variable, out->element, 0.0);
  } else {
    WriteElementInt(out->variable, out->element, 0);
  }
}

}  // namespace vt
