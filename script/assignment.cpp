#include "script/assignment.h"

#include <cstring>

#include "common/errors.h"
#include "common/sjis.h"
#include "script/command_arguments.h"
#include "script/evaluator.h"
#include "script/expression_plan.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/system_variable_readers.h"
#include "script/variables.h"

namespace vt {

namespace {

bool NoIntegerWriter(int32_t, int32_t, int64_t) { return false; }
bool NoTextWriter(int32_t, const char*, size_t) { return false; }

SystemVariableWriters g_systemVariableWriters = {NoIntegerWriter, NoTextWriter};

// One argument record of the instruction with its operand bytes.
struct LetOperand {
  uint8_t kind;
  uint8_t op;
  const uint8_t* bytes;
  uint32_t length;
  const PlanOp* plan;  // the record's translated operand; null: run the bytes
};

bool ReadLetOperand(const TaskContext* t, const uint8_t* record, LetOperand* out) {
  // A record with a plan has its operand inside the area: it was checked
  // when the plan was made, and records do not change after loading.
  if (const PlanOp* plan = RecordPlanOf(t, record)) {
    *out = LetOperand{record[ARG_KIND], record[ARG_OPERATOR], nullptr, 0, plan};
    return true;
  }
  const uint32_t length = ArgumentField32(record, ARG_LENGTH);
  const uint32_t offset = ArgumentField32(record, ARG_OFFSET);
  if (t->exprArea == nullptr || uint64_t{offset} + length > t->exprAreaSize) {
    ReportScriptError(ERROR_BAD_BYTECODE, 1);
    return false;
  }
  *out = LetOperand{record[ARG_KIND], record[ARG_OPERATOR], t->exprArea + offset, length, nullptr};
  return true;
}

// The evaluations: each tells whether the expression ran without a failure
// (a kind without the entry reports and counts as failed).
inline void StartRun() { g_evaluator.lastRunResult = -1; }
inline bool RunSucceeded() { return g_evaluator.lastRunResult == 0; }

bool EvaluateInteger(const LetOperand& o, int64_t* out) {
  StartRun();
  *out = o.plan != nullptr ? PlanInteger(o.kind, o.plan) : g_evaluatorTable[o.kind].integer(o.bytes, o.length);
  return RunSucceeded();
}

bool EvaluateDecimal(uint32_t entryKind, const LetOperand& o, double* out) {
  StartRun();
  const auto kind = static_cast<uint8_t>(entryKind < g_evaluatorTable.size() ? entryKind : 0);
  *out = o.plan != nullptr ? PlanDecimal(kind, o.plan) : g_evaluatorTable[kind].decimal(o.bytes, o.length);
  return RunSucceeded();
}

// The value text, kept by the command between instructions.
char g_letText[SYSTEM_TEXT_SIZE];
char g_joinedText[SYSTEM_TEXT_SIZE];

bool EvaluateText(const LetOperand& o, uint32_t* length) {
  StartRun();
  g_letText[0] = '\0';
  // An expression without a text result leaves the empty text.
  const int32_t n = o.plan != nullptr ? PlanText(o.kind, g_letText, o.plan)
                                      : g_evaluatorTable[o.kind].text(g_letText, o.bytes, o.length);
  *length = n > 0 ? static_cast<uint32_t>(n) : 0;
  return RunSucceeded();
}

int32_t Refuse(int32_t code) {
  ReportScriptError(code, 1);
  return -1;
}

int32_t AssignSystemVariable(const VariableRecord& v, int32_t number, int32_t e, const LetOperand& value) {
  if (v.type == VARIABLE_INTEGER) {
    int64_t x = 0;
    if (!EvaluateInteger(value, &x)) return -1;
    return g_systemVariableWriters.integer(number, e, x) ? 0 : Refuse(ERROR_NOT_ASSIGNABLE);
  }
  if (v.type == VARIABLE_STRING) {
    uint32_t length = 0;
    if (!EvaluateText(value, &length)) return -1;
    return g_systemVariableWriters.text(number, g_letText, length) ? 0 : Refuse(ERROR_NOT_ASSIGNABLE);
  }
  return 0;  // decimal system variables take no assignment
}

// The whole variable re-filled with the value, whatever the operator.
int32_t RefillVariable(const VariableRecord& v, int32_t number, const LetOperand& value) {
  if (v.type == VARIABLE_INTEGER) {
    int64_t x = 0;
    if (!EvaluateInteger(value, &x)) return -1;
    return AllocateIntegerVariable(number, x) == 0 ? 0 : -1;
  }
  if (v.type == VARIABLE_DECIMAL) {
    double d = 0.0;
    if (!EvaluateDecimal(value.kind, value, &d)) return -1;
    return AllocateDecimalVariable(number, d) == 0 ? 0 : -1;
  }
  if (v.type == VARIABLE_STRING) {
    uint32_t length = 0;
    if (!EvaluateText(value, &length)) return -1;
    return AllocateStringVariable(number, g_letText, length) == 0 ? 0 : -1;
  }
  return Refuse(ERROR_ELEMENT_TYPE);
}

// Appends the value text to the element's text; the joined text is cut at
// a character to fit the buffer. An element out of range is left alone.
int32_t AppendToElement(int32_t number, int32_t e, uint32_t valueLength) {
  const char* current = ReadElementString(number, e);
  if (current == nullptr) return 0;
  const size_t currentLength = std::strlen(current);
  const size_t limit = SYSTEM_TEXT_SIZE - 1;
  size_t length = CutAtCharacter(current, currentLength, limit);
  std::memcpy(g_joinedText, current, length);
  if (length == currentLength) {
    const size_t added = CutAtCharacter(g_letText, valueLength, limit - length);
    std::memcpy(g_joinedText + length, g_letText, added);
    length += added;
  }
  g_joinedText[length] = '\0';
  WriteElementCountedString(number, e, g_joinedText, static_cast<uint32_t>(length));
  return 0;
}

int32_t AssignElement(const VariableRecord& v, int32_t number, int32_t e, uint8_t op, const LetOperand& value) {
  if (v.type == VARIABLE_INTEGER) {
    int64_t x = 0;
    if (!EvaluateInteger(value, &x)) return -1;
    g_assignOperatorTable.integer[op](number, e, x);
    return 0;
  }
  if (v.type == VARIABLE_DECIMAL) {
    // Always decimal arithmetic: the decimal-only entry of the value's kind.
    double d = 0.0;
    if (!EvaluateDecimal(uint32_t{value.kind} + 5, value, &d)) return -1;
    g_assignOperatorTable.decimal[op](number, e, d);
    return 0;
  }
  if (v.type == VARIABLE_STRING) {
    if (op > 1) return Refuse(ERROR_ELEMENT_TYPE);
    uint32_t length = 0;
    if (!EvaluateText(value, &length)) return -1;
    if (op == 1) return AppendToElement(number, e, length);
    WriteElementCountedString(number, e, g_letText, length);
    return 0;
  }
  return Refuse(ERROR_ELEMENT_TYPE);
}

inline int32_t Low32(int64_t index) { return static_cast<int32_t>(index); }

// The rest of an assignment once its target ran: the variable the target
// named last gets the value, through the writers for a system variable.
int32_t AssignReferenced(LastVariableReference ref, uint8_t op, const LetOperand& value);

// The assignment of `value` to what `target` names; `scalar` is
// ScalarTargetVariable of the target's plan (0 without one).
int32_t Assign(const LetOperand& target, const LetOperand& value, uint16_t scalar) {
  // The target yields no value, only the variable it names. A target that
  // failed (an unknown variable, an index out of range) writes nothing.
  g_evaluator.lastReference = LastVariableReference{-1, 0, SIGIL_NONE, 0};
  // A user variable of a number type named without an index: no run.
  if (scalar != 0) {
    if (const VariableRecord* v = NumberScalarRecord(scalar)) {
      // A value that runs starts its run over all that naming the target
      // leaves but the reference: the reference alone is set.
      const bool valueRuns =
          v->type == VARIABLE_INTEGER ? KindRunsInteger(value.kind) : KindRunsDecimal(uint32_t{value.kind} + 5);
      if (valueRuns)
        g_evaluator.lastReference = LastVariableReference{scalar, 0, SIGIL_NONE, 0};
      else
        NameNumberScalar(target.kind, target.plan);
      return AssignElement(*v, scalar, 0, target.op, value);
    }
  }
  int64_t ignored = 0;
  if (!EvaluateInteger(target, &ignored)) return -1;
  return AssignReferenced(g_evaluator.lastReference, target.op, value);
}

// A compiled assignment: Assign on its operands, with the lookups made at
// load, the common cases run by RunAssignmentPlan and the rest by
// FinishAssignmentPlan.
inline int32_t AssignCompiled(const AssignmentPlan& a) { return RunAssignmentPlan(a); }

int32_t AssignReferenced(const LastVariableReference ref, uint8_t op, const LetOperand& value) {
  const VariableRecord* v = ref.variable >= 0 ? VariableAt(ref.variable) : nullptr;
  if (v == nullptr) return Refuse(ref.variable >= 0 ? ERROR_NO_SUCH_VARIABLE : ERROR_BAD_INSTRUCTION);
  const int32_t number = ref.variable;
  const int32_t e = Low32(ref.element);

  if (number < FIRST_USER_VARIABLE) {
    if (ref.wholeArray != 0) return 0;
    return AssignSystemVariable(*v, number, e, value);
  }
  if (ref.wholeArray != 0) return RefillVariable(*v, number, value);
  return AssignElement(*v, number, e, op, value);
}

}  // namespace

void SetSystemVariableWriters(const SystemVariableWriters& writers) {
  g_systemVariableWriters.integer = writers.integer != nullptr ? writers.integer : NoIntegerWriter;
  g_systemVariableWriters.text = writers.text != nullptr ? writers.text : NoTextWriter;
}

int32_t FinishAssignmentPlan(const AssignmentPlan& a, int32_t stage) {
  const LetOperand value{a.valueKind, 0, nullptr, 0, a.value};
  if (stage == ASSIGN_GENERALLY) return Assign(LetOperand{a.targetKind, a.op, nullptr, 0, a.target}, value, a.scalar);
  return AssignReferenced(g_evaluator.lastReference, a.op, value);
}

int32_t CmdLet() {
  const TaskContext* t = g_currentTask;
  const int32_t i = g_currentInstruction;
  if (t == nullptr || t->argCounts == nullptr || t->argRecords == nullptr || i < 0 || i >= t->instructionCount)
    return 0;
  if (const AssignmentPlan* a = AssignmentPlanOf(t, i)) return AssignCompiled(*a);
  if (t->argCounts[i] < 2) return Refuse(ERROR_BAD_INSTRUCTION);
  LetOperand target;  // both set below
  LetOperand value;
  const uint8_t* records = t->argRecords[i];
  const uint8_t* second = records + ARGUMENT_RECORD_SIZE;
  const PlanOp* const* plans = InstructionPlansOf(t, i);
  if (plans != nullptr && plans[0] != nullptr && plans[1] != nullptr) {
    target = LetOperand{records[ARG_KIND], records[ARG_OPERATOR], nullptr, 0, plans[0]};
    value = LetOperand{second[ARG_KIND], second[ARG_OPERATOR], nullptr, 0, plans[1]};
  } else if (!ReadLetOperand(t, records, &target) || !ReadLetOperand(t, second, &value)) {
    return -1;
  }
  return Assign(target, value, target.plan != nullptr ? ScalarTargetVariable(target.kind, target.plan) : 0);
}

int32_t CmdLetCompiled() {
  // The table and the records come from the same file (CopyScriptPointers),
  // with an entry for each of its instructions.
  const TaskContext* t = g_currentTask;
  const int32_t i = g_currentInstruction;
  if (t != nullptr && t->assignments != nullptr && PlansApply() &&
      static_cast<uint32_t>(i) < static_cast<uint32_t>(t->instructionCount)) {
    const AssignmentPlan* a = t->assignments[i];
    if (a != nullptr && t->argRecords[i] == a->records) return AssignCompiled(*a);
  }
  return CmdLet();
}

void InstallCompiledAssignments(const ScriptPlans& plans, int32_t (**handlers)()) {
  for (size_t i = 0; i < plans.instructionAssignments.size(); ++i)
    if (plans.instructionAssignments[i] != nullptr && handlers[i] == CmdLet) handlers[i] = CmdLetCompiled;
}

}  // namespace vt
