// Translated expressions. An expression's bytecode is translated once into
// a plan: every instruction decoded and its operand checked, literals
// inline as both int64 and double, variable numbers and sigils taken out,
// the value-stack slot and index-list depth of every step worked out, and
// whether a step computes in int64 whatever the mode (inside an index
// list). A plan runs by threaded dispatch, every step jumping straight to
// the next one's code; only the choice of the integer or decimal path is
// left to the run, once per run.
//
// A plan behaves exactly as the bytecode run by RunExpressionDecoded: the
// same results, the same last variable reference, every error at the same
// step with the same code. What the bytecode gets wrong (a truncated
// instruction, an unknown opcode, a stack that overflows or an operator
// without its operands) becomes a step that raises that error when the run
// reaches it, never a refusal at translation. Steps that are not on the
// common path (texts, conversions, whole arrays, declarations, refused
// variables) call the machine's own handler.
//
// Every argument record of a script file gets its plan when the file loads
// (TranslateScriptFile); the plans are freed with the file. Programs that
// come from elsewhere are translated into a scratch plan on every run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/evaluator.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/variables.h"

namespace vt {

enum class PlanCode : uint8_t {
  END,          // the run ends; `top` is the final valueTop
  CALL,         // the machine's handler with the instruction's operand
  PUSH_INT,     // a literal: `integer`, or `decimal` in decimal computation
  PUSH_DOUBLE,  // the same for 'F': `decimal`, or `integer` (truncated)
  PUSH_VAR,     // 'H' outside declarations
  BEGIN_INDEX,  // 'V' outside declarations
  END_INDEX,    // ')' outside declarations, with 0..8 indices
  NEGATE,
  ADD,
  SUBTRACT,
  MULTIPLY,
  DIVIDE,
  REMAINDER,
  BIT_AND,
  BIT_OR,
  BIT_XOR,
  EQUAL,
  NOT_EQUAL,
  GREATER,
  LESS,
  GREATER_EQUAL,
  LESS_EQUAL,
  LOGICAL_AND,
  LOGICAL_OR,
};

// The programs a run computes without stepping (when their variables are
// number scalars or the loop counter and an element is in range; otherwise
// the steps run): a literal or variable alone, one arithmetic operator on
// two of them, or one such index into a one-dimensional user variable.
inline constexpr uint8_t FORM_STEPS = 0;
inline constexpr uint8_t FORM_OPERAND = 1;    // PUSH_*, END
inline constexpr uint8_t FORM_OPERATION = 2;  // PUSH_*, ADD..REMAINDER with its right operand, END
inline constexpr uint8_t FORM_ELEMENT = 3;    // BEGIN_INDEX, an operand or operation, END_INDEX, END

// Where a two-operand step finds its right operand: on the stack, or in
// the step itself (the literal or variable pushed just before it).
inline constexpr uint8_t RIGHT_STACK = 0;
inline constexpr uint8_t RIGHT_CONSTANT = 1;  // `integer` / `decimal`, as PUSH_INT or PUSH_DOUBLE
inline constexpr uint8_t RIGHT_VARIABLE = 2;  // `variable` and `sigil`, as PUSH_VAR

// 32 bytes: a plan's steps lie close together.
struct PlanOp {
  PlanCode code;
  uint8_t intPath;  // 1: int64 whatever the mode (inside an index list)
  uint8_t sigil;
  uint8_t right;           // two-operand steps: RIGHT_*
  int8_t depth;            // BEGIN_INDEX: the depth it opens; END_INDEX: the depth after it
  uint8_t count;           // END_INDEX: the indices (0..8)
  uint16_t variable;       // PUSH_VAR, BEGIN_INDEX, END_INDEX, RIGHT_VARIABLE
  int16_t top;             // valueTop before the step (0..1024)
  int16_t placeholder;     // END_INDEX: the list's placeholder slot
  uint16_t operandLength;  // CALL
  uint8_t form;            // the first step of a program: its SimpleForm
  union {
    struct {
      int64_t integer;  // PUSH_INT, PUSH_DOUBLE, RIGHT_CONSTANT
      double decimal;
    } number;
    struct {
      OpcodeHandler handler;   // CALL
      const uint8_t* operand;  // CALL: the instruction's operand bytes
    } call;
  };
};
static_assert(sizeof(PlanOp) == 32);

// Appends the plan of a program to `out`, ending with END. `declaration`
// and `variablesAllowed` are the machine's state the plan will run in.
void TranslateExpression(const uint8_t* bytecode, uint32_t length, bool declaration, bool variablesAllowed,
                         std::vector<PlanOp>& out);

// Runs a plan in evaluation mode `mode` (1..4): 0, or -1 when a step
// failed; the same state afterwards as RunExpressionDecoded leaves.
int32_t RunPlan(const PlanOp* plan, uint8_t mode);

// Runs a plan in mode `mode` (EVAL_MODE_INTEGER or EVAL_MODE_DECIMAL) for
// an integer or a decimal result, as the entry of a kind with that mode
// does: the result in *out; 0, or -1 when a step failed (also left as
// lastRunResult).
int32_t RunIntegerPlan(uint8_t mode, const PlanOp* plan, int64_t* out);
int32_t RunDecimalPlan(uint8_t mode, const PlanOp* plan, double* out);
// The mode in which the integer or the decimal entry of an expression kind
// runs its program; 0 for a kind without the entry or outside the table.
uint8_t IntegerModeOf(uint32_t kind);
uint8_t DecimalModeOf(uint32_t kind);

// The plan of a program for one run, in the scratch plan (kept and reused,
// so runs after the first allocate nothing), translated for the machine's
// current declaration mode and opcode table.
const PlanOp* TranslateScratch(const uint8_t* bytecode, uint32_t length);
// Frees the scratch plan.
void ResetScratchPlan();

// The entries of g_evaluatorTable for an expression kind, on a plan: the
// same mode, conversion and result as the kind's entry; a kind without the
// entry reports 900030 as its entry does.
int64_t PlanInteger(uint8_t kind, const PlanOp* plan);
double PlanDecimal(uint8_t kind, const PlanOp* plan);
int32_t PlanText(uint8_t kind, char* buffer, const PlanOp* plan);

// An assignment instruction compiled when its file loads: the plans of its
// two records and what the records say, found once. The run finds the
// target variable afresh (a declaration may change it) and makes every
// check the records' bytes make.
struct AssignmentPlan {
  const uint8_t* records;  // the instruction's first argument record
  const PlanOp* target;
  const PlanOp* value;
  uint16_t scalar;  // ScalarTargetVariable of the target; 0: none
  uint8_t targetKind;
  uint8_t op;  // the target record's operator byte
  uint8_t valueKind;
  // The modes of the entries the run takes (0: the kind has none): the
  // target's integer entry, the value's integer entry and the decimal-only
  // entry of the value's kind (kind + 5).
  uint8_t targetMode;
  uint8_t integerMode;
  uint8_t decimalMode;
};

// A compiled assignment, its common cases (a number variable, a value kind
// with its entry) taken here as the general steps take them and the rest
// handed to FinishAssignmentPlan: 0, or -1 after a failure the run
// reported.
int32_t RunAssignmentPlan(const AssignmentPlan& a);
// The rest of a compiled assignment through the general steps (defined
// with the instruction, script/assignment.cpp): from the start
// (ASSIGN_GENERALLY, nothing done) or once the target ran
// (ASSIGN_REFERENCED).
inline constexpr int32_t ASSIGN_GENERALLY = 1;
inline constexpr int32_t ASSIGN_REFERENCED = 2;
int32_t FinishAssignmentPlan(const AssignmentPlan& a, int32_t stage);

// The plans of one loaded script file: one per argument record, in record
// order; none for a record whose operand leaves the expression area (its
// command reports that).
struct ScriptPlans {
  const uint8_t* firstRecord;
  size_t recordCount;
  std::vector<uint32_t> instructionRecords;  // the first record of every instruction
  std::vector<const PlanOp*> recordPlans;    // by record; null: none
  std::vector<PlanOp> ops;
  std::vector<AssignmentPlan> assignments;
  // By instruction: its compiled assignment, or null for an instruction
  // that is no assignment with two planned records.
  std::vector<const AssignmentPlan*> instructionAssignments;
};

// Translates the operand of every argument record of a loaded file (its
// records start at firstRecord). Null when memory ran out: the file's
// records are then evaluated from their bytes.
ScriptPlans* TranslateScriptFile(const LoadedScript& script, const uint8_t* firstRecord);
void FreeScriptPlans(ScriptPlans* plans);

// Whether the machine is in the state the plans were made for: not in a
// declaration, variables allowed. Otherwise the bytes are run.
inline bool PlansApply() { return g_declarationMode == 0 && g_variablesAllowed != 0; }

// The plan of an argument record of the task's current file; null when it
// has none, so the caller evaluates the record's bytes.
inline const PlanOp* RecordPlanOf(const TaskContext* ctx, const uint8_t* record) {
  const ScriptPlans* p = ctx->plans;
  if (p == nullptr || !PlansApply() || record < p->firstRecord) return nullptr;
  const auto offset = static_cast<size_t>(record - p->firstRecord);
  const size_t k = offset / ARGUMENT_RECORD_SIZE;
  return k < p->recordCount && offset % ARGUMENT_RECORD_SIZE == 0 ? p->recordPlans[k] : nullptr;
}

// The plans of the argument records of instruction i of the task's current
// file, in record order (argCounts[i] of them, each possibly null); null
// when the file has none, so the caller evaluates the records' bytes.
inline const PlanOp* const* InstructionPlansOf(const TaskContext* ctx, int32_t i) {
  const ScriptPlans* p = ctx->plans;
  if (p == nullptr || !PlansApply() || static_cast<size_t>(i) >= p->instructionRecords.size()) return nullptr;
  const uint32_t k = p->instructionRecords[static_cast<size_t>(i)];
  if (ctx->argRecords[i] != p->firstRecord + ARGUMENT_RECORD_SIZE * size_t{k}) return nullptr;
  return p->recordPlans.data() + k;
}

// The compiled assignment of instruction i of the task's current file; null
// when it has none, so the caller reads the records.
inline const AssignmentPlan* AssignmentPlanOf(const TaskContext* ctx, int32_t i) {
  const ScriptPlans* p = ctx->plans;
  if (p == nullptr || !PlansApply() || static_cast<size_t>(i) >= p->instructionAssignments.size()) return nullptr;
  const AssignmentPlan* a = p->instructionAssignments[static_cast<size_t>(i)];
  return a != nullptr && ctx->argRecords[i] == a->records ? a : nullptr;
}

// The user variable a plan names alone, without a sigil or an index, when
// the integer entry of `kind` runs it (the target form that
// NumberScalarTarget takes); 0 for any other plan or kind.
uint16_t ScalarTargetVariable(uint8_t kind, const PlanOp* plan);
// The record of user variable n when it is of a number type with an
// element 0 (the rest of NumberScalarTarget's test); null otherwise.
inline VariableRecord* NumberScalarRecord(int32_t n) {
  VariableRecord* v = VariableAt(n);
  if (v == nullptr || v->elementCount <= 0) return nullptr;
  if (!(v->type == VARIABLE_INTEGER && v->intElements != nullptr) &&
      !(v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr))
    return nullptr;
  return v;
}

// PlanInteger(kind, plan) for a plan that only names a user variable of a
// number type with an element 0: the variable's value is not needed, only
// the state the run leaves (the last reference above all), which is set
// without running the plan. The variable's record; null, with nothing
// done, for any other plan, variable or kind: the caller then runs the
// plan.
const VariableRecord* NameNumberScalar(uint8_t kind, const PlanOp* plan);
// The record NameNumberScalar would name, with nothing run or set.
const VariableRecord* NumberScalarTarget(uint8_t kind, const PlanOp* plan);

// Whether the integer or decimal entry of an expression kind runs its
// program (every run starts from the same state: machine::BeginRun); a kind
// without the entry, or outside the table, reports instead.
bool KindRunsInteger(uint32_t kind);
bool KindRunsDecimal(uint32_t kind);

// A record's operand evaluated by the entry of `kind`: through the record's
// plan when it has one, else from the bytes.
int64_t EvaluateRecordInteger(const TaskContext* ctx, const uint8_t* record, uint8_t kind, const uint8_t* bytecode,
                              uint32_t length);
double EvaluateRecordDecimal(const TaskContext* ctx, const uint8_t* record, uint8_t kind, const uint8_t* bytecode,
                             uint32_t length);
int32_t EvaluateRecordText(const TaskContext* ctx, const uint8_t* record, uint8_t kind, char* buffer,
                           const uint8_t* bytecode, uint32_t length);

}  // namespace vt
