#include "script/expression_plan.h"

#include <array>
#include <cstring>
#include <new>

#include "common/byte_order.h"
#include "common/errors.h"
#include "script/assignment.h"
#include "script/command_arguments.h"
#include "script/expression_machine.h"
#include "script/int_math.h"
#include "script/script_file.h"
#include "script/system_variable_readers.h"
#include "script/variables.h"

namespace vt {

namespace {

EvaluatorState& E = g_evaluator;

constexpr uint32_t NO_PLAN = 0xFFFFFFFFu;

int32_t RaiseBadBytecode(const uint8_t*, uint32_t) { return machine::Fail(ERROR_BAD_BYTECODE); }

inline uint8_t SigilOf(uint8_t b) { return b == '`' ? SIGIL_BACKQUOTE : b == '#' ? SIGIL_HASH : SIGIL_NONE; }

PlanCode BinaryCode(uint8_t opcode) {
  switch (opcode) {
    case '+':
      return PlanCode::ADD;
    case '-':
      return PlanCode::SUBTRACT;
    case '*':
      return PlanCode::MULTIPLY;
    case '/':
      return PlanCode::DIVIDE;
    case '%':
      return PlanCode::REMAINDER;
    case 'A':
      return PlanCode::BIT_AND;
    case 'O':
      return PlanCode::BIT_OR;
    case '^':
      return PlanCode::BIT_XOR;
    case '=':
      return PlanCode::EQUAL;
    case '!':
      return PlanCode::NOT_EQUAL;
    case '>':
      return PlanCode::GREATER;
    case '<':
      return PlanCode::LESS;
    case 'Z':
      return PlanCode::GREATER_EQUAL;
    case 'S':
      return PlanCode::LESS_EQUAL;
    case '&':
      return PlanCode::LOGICAL_AND;
    case '|':
      return PlanCode::LOGICAL_OR;
    default:
      return PlanCode::END;
  }
}

inline bool IsPush(PlanCode code) {
  return code == PlanCode::PUSH_INT || code == PlanCode::PUSH_DOUBLE || code == PlanCode::PUSH_VAR;
}

// Whether p[0] pushes a literal or variable and p[1] is an arithmetic
// operator with its right operand in the step.
inline bool IsOperation(const PlanOp* p) {
  return IsPush(p[0].code) && p[1].right != RIGHT_STACK && p[1].code >= PlanCode::ADD &&
         p[1].code <= PlanCode::REMAINDER;
}

// The form of a program of `count` steps ending with END.
uint8_t FormOf(const PlanOp* p, size_t count) {
  if (count == 2 && IsPush(p[0].code)) return FORM_OPERAND;
  if (count == 3 && IsOperation(p)) return FORM_OPERATION;
  // v[operand] or v[operation]: one index into a user variable.
  if ((count == 4 || count == 5) && p[0].code == PlanCode::BEGIN_INDEX && p[0].variable >= FIRST_USER_VARIABLE &&
      (count == 4 ? IsPush(p[1].code) : IsOperation(p + 1))) {
    const PlanOp& close = p[count - 2];
    if (close.code == PlanCode::END_INDEX && close.count == 1 && close.placeholder == 0) return FORM_ELEMENT;
  }
  return FORM_STEPS;
}

// The translation of one program: the value-stack top and the open index
// lists as the machine will have them before each instruction.
class Translator {
 public:
  Translator(bool declaration, bool variablesAllowed, std::vector<PlanOp>& out)
      : declaration_(declaration), variablesAllowed_(variablesAllowed), out_(out), start_(out.size()) {}

  void Run(const uint8_t* bytecode, uint32_t length) {
    uint32_t pos = 0;
    while (pos < length) {
      const uint32_t left = length - pos;
      if (left < 3) return Raise();
      const uint8_t opcode = bytecode[pos];
      const uint32_t operandLength = ReadLe16(bytecode + pos + 1);
      if (operandLength > left - 3 || operandLength < machine::OperandWidthOf(opcode)) return Raise();
      const uint8_t* operand = bytecode + pos + 3;
      pos += 3 + operandLength;
      if (!Instruction(opcode, operand, operandLength)) return;
    }
    PlanOp end = Step(PlanCode::END);
    out_.push_back(end);
    out_[start_].form = FormOf(&out_[start_], out_.size() - start_);
  }

 private:
  PlanOp Step(PlanCode code) const {
    PlanOp op{};
    op.code = code;
    op.top = static_cast<int16_t>(top_);
    op.intPath = depth_ > 0 ? 1 : 0;
    return op;
  }

  // A step that runs the machine's handler.
  void Call(OpcodeHandler handler, const uint8_t* operand, uint32_t length) {
    PlanOp op = Step(PlanCode::CALL);
    op.call.handler = handler;
    op.call.operand = operand;
    op.operandLength = static_cast<uint16_t>(length);
    out_.push_back(op);
  }

  // The last step: the handler fails here for certain (a check that the
  // stack or the list depth decides), and the run ends with it.
  void CallLast(OpcodeHandler handler, const uint8_t* operand, uint32_t length) {
    Call(handler, operand, length);
    out_.push_back(Step(PlanCode::END));
  }

  void Raise() { CallLast(RaiseBadBytecode, nullptr, 0); }

  // False when the instruction ends the plan (it fails for certain).
  bool Instruction(uint8_t opcode, const uint8_t* operand, uint32_t length) {
    const OpcodeHandler handler = machine::FullOpcodeHandler(opcode);
    const bool full = top_ >= VALUE_STACK_SIZE;
    switch (opcode) {
      case 'H':
      case 'V':
      case 'v':
        if (!variablesAllowed_) {
          CallLast(g_opcodeTable[opcode], operand, length);
          return false;
        }
        if (opcode == 'H') return PushVariable(handler, operand, length);
        if (opcode == 'V') return BeginIndex(handler, operand, length);
        if (full) return CallLast(handler, operand, length), false;
        Call(handler, operand, length);
        ++top_;
        return true;
      case ')':
        return EndIndex(handler, operand, length);
      case 'M':
        if (full) return CallLast(handler, operand, length), false;
        Call(handler, operand, length);
        ++top_;
        return true;
      case 'B':
      case 'W':
      case 'I':
      case 'L':
      case 'F': {
        if (full) return CallLast(handler, operand, length), false;
        PlanOp op = Step(opcode == 'F' ? PlanCode::PUSH_DOUBLE : PlanCode::PUSH_INT);
        if (opcode == 'F') {
          const uint64_t bits = ReadLe64(operand);
          double d = 0.0;
          std::memcpy(&d, &bits, sizeof d);
          op.number.decimal = d;
          op.number.integer = TruncToInt64(d);
        } else {
          const int64_t v = opcode == 'B'   ? static_cast<int8_t>(operand[0])
                            : opcode == 'W' ? static_cast<int16_t>(ReadLe16(operand))
                            : opcode == 'I' ? static_cast<int32_t>(ReadLe32(operand))
                                            : static_cast<int64_t>(ReadLe64(operand));
          op.number.integer = v;
          op.number.decimal = static_cast<double>(v);
        }
        out_.push_back(op);
        ++top_;
        return true;
      }
      case 'R':
      case 's':
      case 'i':
        if (top_ < 1) return CallLast(handler, operand, length), false;
        if (opcode == 'R')
          out_.push_back(Step(PlanCode::NEGATE));
        else
          Call(handler, operand, length);
        return true;
      case ',':
        return true;  // nothing to do
      default: {
        const PlanCode code = BinaryCode(opcode);
        if (code == PlanCode::END) return CallLast(handler, operand, length), false;  // no such opcode
        if (top_ < 2) return CallLast(handler, operand, length), false;
        PlanOp op = Step(code);
        // A literal or variable pushed just before is the right operand:
        // the operator takes it in the same step.
        if (out_.size() > start_) {
          const PlanOp& pushed = out_.back();
          if (pushed.code == PlanCode::PUSH_INT || pushed.code == PlanCode::PUSH_DOUBLE ||
              pushed.code == PlanCode::PUSH_VAR) {
            op.right = pushed.code == PlanCode::PUSH_VAR ? RIGHT_VARIABLE : RIGHT_CONSTANT;
            op.number.integer = pushed.number.integer;
            op.number.decimal = pushed.number.decimal;
            op.variable = pushed.variable;
            op.sigil = pushed.sigil;
            out_.pop_back();
          }
        }
        out_.push_back(op);
        --top_;
        return true;
      }
    }
  }

  bool PushVariable(OpcodeHandler handler, const uint8_t* operand, uint32_t length) {
    if (declaration_ && depth_ == 0) {
      Call(handler, operand, length);  // names the variable, pushes nothing
      return true;
    }
    if (top_ >= VALUE_STACK_SIZE) return CallLast(handler, operand, length), false;
    VariableStep(PlanCode::PUSH_VAR, handler, operand, length);
    ++top_;
    return true;
  }

  // A step naming the operand's variable; in a declaration the machine's
  // handler, which knows declaration mode.
  void VariableStep(PlanCode code, OpcodeHandler handler, const uint8_t* operand, uint32_t length) {
    if (declaration_) return Call(handler, operand, length);
    PlanOp op = Step(code);
    op.sigil = SigilOf(operand[0]);
    op.variable = ReadLe16(operand + 1);
    op.depth = static_cast<int8_t>(depth_);
    out_.push_back(op);
  }

  bool BeginIndex(OpcodeHandler handler, const uint8_t* operand, uint32_t length) {
    if (depth_ >= MAX_INDEX_DEPTH || top_ >= VALUE_STACK_SIZE) return CallLast(handler, operand, length), false;
    VariableStep(PlanCode::BEGIN_INDEX, handler, operand, length);
    frames_[depth_++] = IndexListFrame{top_++, ReadLe16(operand + 1), SigilOf(operand[0])};
    return true;
  }

  bool EndIndex(OpcodeHandler handler, const uint8_t* operand, uint32_t length) {
    if (depth_ <= 0) return CallLast(handler, operand, length), false;
    const IndexListFrame frame = frames_[depth_ - 1];
    const int32_t placeholder = frame.placeholder;
    const int32_t count = top_ - placeholder - 1;
    if (count < 0 || count > MAX_INDEX_VALUES) return CallLast(handler, operand, length), false;
    --depth_;
    if (declaration_) {
      // The outermost list of a declaration leaves its indices on the stack.
      Call(handler, operand, length);
      if (depth_ > 0) top_ = placeholder + 1;
      return true;
    }
    PlanOp op = Step(PlanCode::END_INDEX);
    op.depth = static_cast<int8_t>(depth_);
    op.count = static_cast<uint8_t>(count);
    op.placeholder = static_cast<int16_t>(placeholder);
    op.variable = static_cast<uint16_t>(frame.variable);
    op.sigil = frame.sigil;
    out_.push_back(op);
    top_ = placeholder + 1;
    return true;
  }

  const bool declaration_;
  const bool variablesAllowed_;
  std::vector<PlanOp>& out_;
  const size_t start_;  // this program's first step in out_
  int32_t top_ = 0;
  int depth_ = 0;
  IndexListFrame frames_[MAX_INDEX_DEPTH] = {};
};

// ---- Running a plan --------------------------------------------------------

template <bool INT>
inline void SetNumber(ValueSlot& s, bool intPath, int64_t i, double d) {
  if (INT || intPath) {
    s.intValue = i;
    s.decimalValue = 0.0;
  } else {
    s.intValue = 0;
    s.decimalValue = d;
  }
  s.text = 0;
}

template <bool INT>
inline void SetIntegerResult(ValueSlot& s, bool intPath, int64_t v) {
  SetNumber<INT>(s, intPath, v, static_cast<double>(v));
}

template <bool INT>
inline void SetDecimalResult(ValueSlot& s, bool intPath, double d) {
  if (INT || intPath)
    SetNumber<INT>(s, intPath, TruncToInt64(d), 0.0);
  else
    SetNumber<INT>(s, intPath, 0, d);
}

// The value of element 0 of a user variable of a number type, pushed
// without the general path; false when the variable is of another kind.
template <bool INT>
inline bool PushScalar(ValueSlot& s, bool intPath, const VariableRecord* v) {
  if (v->elementCount <= 0) return false;
  if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) {
    SetIntegerResult<INT>(s, intPath, v->intElements[0]);
    return true;
  }
  if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) {
    SetDecimalResult<INT>(s, intPath, v->decimalElements[0]);
    return true;
  }
  return false;
}

// 'H' of op->variable with op->sigil, its value going to slot `top`: the
// last reference set, the variable checked, the value read. A number-type
// scalar (or a system integer) is written into `out` without the general
// path (1); anything else is pushed into slot `top` by the machine (0); -1
// after a failure.
template <bool INT>
[[gnu::always_inline]] inline int FetchVariable(const PlanOp* op, int32_t top, bool ip, ValueSlot& out) {
  const int32_t n = op->variable;
  E.lastReference.variable = n;
  E.lastReference.element = 0;
  E.lastReference.sigil = op->sigil;
  const VariableRecord* v = VariableAt(n);
  if (v == nullptr) {
    E.valueTop = top;
    return machine::Fail(ERROR_NO_SUCH_VARIABLE);
  }
  if (op->sigil == SIGIL_NONE) {
    if (n >= FIRST_USER_VARIABLE) {
      if (PushScalar<INT>(out, ip, v)) return 1;
    } else if (v->type == VARIABLE_INTEGER && v->elementCount > 0) {
      // A system integer: its reader, as the element services call it.
      SetIntegerResult<INT>(out, ip, SystemInteger(n, 0));
      return 1;
    }
  }
  E.valueTop = top;
  return machine::PushVariable(n, 0, op->sigil) != 0 ? -1 : 0;
}

template <class T>
inline bool Compare(PlanCode code, T a, T b) {
  switch (code) {
    case PlanCode::GREATER:
      return a > b;
    case PlanCode::LESS:
      return a < b;
    case PlanCode::GREATER_EQUAL:
      return a >= b;
    case PlanCode::LESS_EQUAL:
      return a <= b;
    case PlanCode::LOGICAL_AND:
      return a != 0 && b != 0;
    default:
      return a != 0 || b != 0;
  }
}

// Where a two-operand step finds its right operand: the value the step
// carries, or the slot it was pushed into. Null after a failure.
template <bool INT>
[[gnu::always_inline]] inline const ValueSlot* RightOperand(const PlanOp* op, bool ip, ValueSlot& fetched) {
  ValueSlot& slot = E.values[op->top - 1];
  if (op->right == RIGHT_CONSTANT) {
    SetNumber<INT>(fetched, ip, op->number.integer, op->number.decimal);
    return &fetched;
  }
  if (op->right == RIGHT_VARIABLE) {
    const int got = FetchVariable<INT>(op, op->top - 1, ip, fetched);
    if (got < 0) return nullptr;
    if (got > 0) return &fetched;
  }
  return &slot;
}

// Texts joined or compared by the machine: the right operand put into its
// slot, the handler run on the two top slots.
inline bool TextOperation(const PlanOp* op, const ValueSlot* r, OpcodeHandler handler) {
  ValueSlot& slot = E.values[op->top - 1];
  if (r != &slot) slot = *r;
  E.valueTop = op->top;
  return (handler(nullptr, 0) & 0xFF) == 0;
}

// The steps, dispatched by threading: every step jumps to the next one's
// code through the table, so that each has its own indirect jump.
template <bool INT>
int32_t Execute(const PlanOp* op) {
  static const void* const STEPS[] = {
      &&END,   &&CALL,      &&PUSH_INT, &&PUSH_DOUBLE, &&PUSH_VAR,      &&BEGIN_INDEX, &&END_INDEX,   &&NEGATE,
      &&ADD,   &&SUBTRACT,  &&MULTIPLY, &&DIVIDE,      &&REMAINDER,     &&BIT_AND,     &&BIT_OR,      &&BIT_XOR,
      &&EQUAL, &&NOT_EQUAL, &&GREATER,  &&LESS,        &&GREATER_EQUAL, &&LESS_EQUAL,  &&LOGICAL_AND, &&LOGICAL_OR,
  };
  static_assert(sizeof STEPS / sizeof STEPS[0] == static_cast<size_t>(PlanCode::LOGICAL_OR) + 1);
  ValueSlot* const S = E.values;
  ValueSlot fetched;
  const ValueSlot* r = nullptr;
#define VT_STEP() goto* STEPS[static_cast<uint8_t>(op->code)]
#define VT_NEXT() \
  do {            \
    ++op;         \
    VT_STEP();    \
  } while (0)
#define VT_IP (op->intPath != 0)
#define VT_RIGHT()                             \
  do {                                         \
    r = RightOperand<INT>(op, VT_IP, fetched); \
    if (r == nullptr) return -1;               \
  } while (0)
#define VT_LEFT S[op->top - 2]
  VT_STEP();

END:
  E.valueTop = op->top;
  return 0;
CALL:
  E.valueTop = op->top;
  if ((op->call.handler(op->call.operand, op->operandLength) & 0xFF) != 0) return -1;
  VT_NEXT();
PUSH_INT:
PUSH_DOUBLE:
  SetNumber<INT>(S[op->top], VT_IP, op->number.integer, op->number.decimal);
  VT_NEXT();
PUSH_VAR:
  if (FetchVariable<INT>(op, op->top, VT_IP, S[op->top]) < 0) return -1;
  VT_NEXT();
BEGIN_INDEX : {
  const int32_t n = op->variable;
  E.lastReference.variable = n;
  E.lastReference.element = 0;
  E.lastReference.sigil = op->sigil;
  if (VariableAt(n) == nullptr) {
    E.valueTop = op->top;
    return machine::Fail(ERROR_NO_SUCH_VARIABLE);
  }
  E.indexLists[op->depth] = IndexListFrame{op->top, n, op->sigil};
  S[op->top] = ValueSlot{0, 0.0, 0};
  E.indexDepth = static_cast<int8_t>(op->depth + 1);
  VT_NEXT();
}
END_INDEX : {
  E.indexDepth = op->depth;
  E.valueTop = op->top;
  const ValueSlot& index = S[op->placeholder + 1];
  const VariableRecord* v = VariableAt(op->variable);
  if (op->count == 1 && op->variable >= FIRST_USER_VARIABLE && index.text == 0 && v != nullptr &&
      v->dimensionCount == 1) {
    // One index into a one-dimensional user variable: the steps of
    // CloseIndexList for that case, the value read without the general
    // path when it is a number.
    const int64_t i = index.intValue;
    E.indexValues[0] = i;
    E.indexCount = 1;
    E.lastReference.variable = op->variable;
    E.lastReference.sigil = op->sigil;
    if (i < 0 || i >= v->dimensionSizes[0]) return machine::Fail(ERROR_INDEX_OUT_OF_RANGE);
    E.valueTop = op->placeholder;
    E.lastReference.element = i;
    const auto e = static_cast<int32_t>(i);
    ValueSlot& out = S[op->placeholder];
    if (op->sigil == SIGIL_NONE && e < v->elementCount) {
      if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) {
        SetIntegerResult<INT>(out, VT_IP, v->intElements[e]);
        VT_NEXT();
      }
      if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) {
        SetDecimalResult<INT>(out, VT_IP, v->decimalElements[e]);
        VT_NEXT();
      }
    }
    if (machine::PushVariable(op->variable, i, op->sigil) != 0) return -1;
    VT_NEXT();
  }
  if (machine::CloseIndexList(IndexListFrame{op->placeholder, op->variable, op->sigil}, op->count) != 0) return -1;
  VT_NEXT();
}
NEGATE : {
  ValueSlot& s = S[op->top - 1];
  if (INT || VT_IP)
    SetIntegerResult<INT>(s, VT_IP, WrapNeg(s.intValue));
  else
    SetDecimalResult<INT>(s, VT_IP, -s.decimalValue);
  VT_NEXT();
}
ADD:
  VT_RIGHT();
  if ((VT_LEFT.text | r->text) != 0) {
    if (!TextOperation(op, r, machine::OpAdd)) return -1;
  } else if (INT || VT_IP) {
    SetIntegerResult<INT>(VT_LEFT, VT_IP, WrapAdd(VT_LEFT.intValue, r->intValue));
  } else {
    SetDecimalResult<INT>(VT_LEFT, VT_IP, VT_LEFT.decimalValue + r->decimalValue);
  }
  VT_NEXT();
EQUAL:
NOT_EQUAL:
  VT_RIGHT();
  if ((VT_LEFT.text | r->text) != 0) {
    if (!TextOperation(op, r, op->code == PlanCode::EQUAL ? machine::OpEqual : machine::OpNotEqual)) return -1;
  } else {
    const bool equal = INT || VT_IP ? VT_LEFT.intValue == r->intValue : VT_LEFT.decimalValue == r->decimalValue;
    SetIntegerResult<INT>(VT_LEFT, VT_IP, equal == (op->code == PlanCode::EQUAL) ? 1 : 0);
  }
  VT_NEXT();
SUBTRACT:
  VT_RIGHT();
  if (INT || VT_IP)
    SetIntegerResult<INT>(VT_LEFT, VT_IP, WrapSub(VT_LEFT.intValue, r->intValue));
  else
    SetDecimalResult<INT>(VT_LEFT, VT_IP, VT_LEFT.decimalValue - r->decimalValue);
  VT_NEXT();
MULTIPLY:
  VT_RIGHT();
  if (INT || VT_IP)
    SetIntegerResult<INT>(VT_LEFT, VT_IP, WrapMul(VT_LEFT.intValue, r->intValue));
  else
    SetDecimalResult<INT>(VT_LEFT, VT_IP, VT_LEFT.decimalValue * r->decimalValue);
  VT_NEXT();
DIVIDE:
  VT_RIGHT();
  if (INT || VT_IP)
    SetIntegerResult<INT>(VT_LEFT, VT_IP, r->intValue == 0 ? 0 : WrapDiv(VT_LEFT.intValue, r->intValue));
  else
    SetDecimalResult<INT>(VT_LEFT, VT_IP, r->decimalValue == 0.0 ? 0.0 : VT_LEFT.decimalValue / r->decimalValue);
  VT_NEXT();
REMAINDER:
BIT_AND:
BIT_OR:
BIT_XOR:
  VT_RIGHT();
  if (!(INT || VT_IP)) {
    // Integer-only operators keep the left value.
    SetDecimalResult<INT>(VT_LEFT, VT_IP, VT_LEFT.decimalValue);
  } else {
    const int64_t a = VT_LEFT.intValue;
    const int64_t b = r->intValue;
    const int64_t v = op->code == PlanCode::REMAINDER ? (b == 0 ? 0 : WrapRem(a, b))
                      : op->code == PlanCode::BIT_AND ? (a & b)
                      : op->code == PlanCode::BIT_OR  ? (a | b)
                                                      : (a ^ b);
    SetIntegerResult<INT>(VT_LEFT, VT_IP, v);
  }
  VT_NEXT();
GREATER:
LESS:
GREATER_EQUAL:
LESS_EQUAL:
LOGICAL_AND:
LOGICAL_OR : {
  VT_RIGHT();
  const bool truth = INT || VT_IP ? Compare(op->code, VT_LEFT.intValue, r->intValue)
                                  : Compare(op->code, VT_LEFT.decimalValue, r->decimalValue);
  SetIntegerResult<INT>(VT_LEFT, VT_IP, truth ? 1 : 0);
  VT_NEXT();
}
#undef VT_STEP
#undef VT_NEXT
#undef VT_IP
#undef VT_RIGHT
#undef VT_LEFT
}

// ---- Programs without steps -------------------------------------------------

// An operand of a simple form as the step that pushes it would leave it in
// its slot: `integer` in integer computation, `decimal` otherwise. False,
// with nothing done, when the operand needs the steps: a sigil, a variable
// that is not there, not a number scalar, or a system variable other than
// the loop counter (whose readers may act).
template <bool INT>
[[gnu::always_inline]] inline bool LoadOperand(const PlanOp* op, bool variable, int64_t& integer, double& decimal) {
  if (!variable) {
    integer = op->number.integer;
    decimal = op->number.decimal;
    return true;
  }
  const int32_t n = op->variable;
  if (op->sigil != SIGIL_NONE) return false;
  const VariableRecord* v = VariableAt(n);
  if (v == nullptr || v->elementCount <= 0) return false;
  if (n < FIRST_USER_VARIABLE) {
    if (n != SYS_LOOP_COUNTER || v->type != VARIABLE_INTEGER) return false;
    const int64_t x = InnermostLoopCounter();
    integer = x;
    decimal = static_cast<double>(x);
    return true;
  }
  if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) {
    const int64_t x = v->intElements[0];
    integer = x;
    decimal = static_cast<double>(x);
    return true;
  }
  if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) {
    const double d = v->decimalElements[0];
    integer = INT ? TruncToInt64(d) : 0;
    decimal = d;
    return true;
  }
  return false;
}

// A literal or variable, with one arithmetic operator on a second when
// p[0] is followed by one, computed as the steps would compute it (in
// int64 when INT): the value in `i` or `d`, `named` the variable named
// last (unchanged without one). The step after it; null, with nothing
// done, when an operand needs the steps.
template <bool INT>
[[gnu::always_inline]] inline const PlanOp* Compute(const PlanOp* p, int64_t& i, double& d, int32_t& named) {
  const bool leftVariable = p[0].code == PlanCode::PUSH_VAR;
  if (!LoadOperand<INT>(&p[0], leftVariable, i, d)) return nullptr;
  const PlanOp& op = p[1];
  if (op.code < PlanCode::ADD || op.code > PlanCode::REMAINDER) {
    if (leftVariable) named = p[0].variable;
    return &p[1];
  }
  int64_t ri = 0;
  double rd = 0.0;
  const bool rightVariable = op.right == RIGHT_VARIABLE;
  if (!LoadOperand<INT>(&op, rightVariable, ri, rd)) return nullptr;
  if (rightVariable)
    named = op.variable;
  else if (leftVariable)
    named = p[0].variable;
  if (INT) {
    switch (op.code) {
      case PlanCode::ADD:
        i = WrapAdd(i, ri);
        break;
      case PlanCode::SUBTRACT:
        i = WrapSub(i, ri);
        break;
      case PlanCode::MULTIPLY:
        i = WrapMul(i, ri);
        break;
      case PlanCode::DIVIDE:
        i = ri == 0 ? 0 : WrapDiv(i, ri);
        break;
      default:
        i = ri == 0 ? 0 : WrapRem(i, ri);
        break;
    }
  } else {
    switch (op.code) {
      case PlanCode::ADD:
        d = d + rd;
        break;
      case PlanCode::SUBTRACT:
        d = d - rd;
        break;
      case PlanCode::MULTIPLY:
        d = d * rd;
        break;
      case PlanCode::DIVIDE:
        d = rd == 0.0 ? 0.0 : d / rd;
        break;
      default:
        break;  // integer-only operators keep the left value
    }
  }
  return &p[2];
}

// Runs a program of a simple form as its steps would, leaving the same
// state; false, with nothing done, when it needs its steps. With FULL
// false (a number entry's run) only what a reader can see after such a
// run is left: slot 0, the last reference and the result. The stack and
// list state and the result text are read only inside a run, which sets
// them afresh (BeginRun), or after a text or declaration run.
template <bool INT, bool FULL = true>
[[gnu::always_inline]] inline bool RunSimple(const PlanOp* p) {
  int64_t i = 0;
  double d = 0.0;
  int32_t named = -1;  // the variable named last
  int64_t element = 0;
  const PlanOp* end = nullptr;
  if (p[0].form != FORM_ELEMENT) {
    end = Compute<INT>(p, i, d, named);
    if (end == nullptr) return false;
  } else {
    // v[index]: the index computed in int64, the element of a
    // one-dimensional user variable read as END_INDEX reads it.
    const PlanOp* close = Compute<true>(p + 1, element, d, named);
    if (close == nullptr || p[0].sigil != SIGIL_NONE) return false;
    named = p[0].variable;
    const VariableRecord* v = VariableAt(named);
    if (v == nullptr || v->dimensionCount != 1 || element < 0 || element >= v->dimensionSizes[0] ||
        element >= v->elementCount)
      return false;
    const auto e = static_cast<int32_t>(element);
    if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) {
      i = v->intElements[e];
      d = static_cast<double>(i);
    } else if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) {
      d = v->decimalElements[e];
      i = INT ? TruncToInt64(d) : 0;
    } else {
      return false;
    }
    if (FULL) E.indexLists[0] = IndexListFrame{0, named, SIGIL_NONE};
    end = close + 1;
  }
  // All that BeginRun, the steps and END leave.
  EvaluatorState& e = E;
  if (FULL) {
    e.textTop = 1;
    e.valueTop = end->top;
    e.indexDepth = 0;
    e.indexCount = p[0].form == FORM_ELEMENT ? 1 : 0;
    e.indexValues[0] = element;
    e.resultText = nullptr;
    e.resultLength = 0;
  }
  if (named >= 0) {
    e.lastReference.variable = named;
    e.lastReference.element = element;
  }
  e.lastReference.sigil = SIGIL_NONE;
  e.lastReference.wholeArray = 0;
  e.values[0] = INT ? ValueSlot{i, 0.0, 0} : ValueSlot{0, d, 0};
  return true;
}

// BeginRun and the steps of a plan: 0, or -1 after a failure.
template <bool INT>
[[gnu::always_inline]] inline int32_t Run(const PlanOp* plan) {
  if (plan->form != FORM_STEPS && RunSimple<INT>(plan)) return 0;
  machine::BeginRun();
  return Execute<INT>(plan);
}

std::vector<PlanOp> g_scratch;

// The mode in which the entries of each expression kind run a program,
// for an integer, a decimal and a text result; 0 for a kind without the
// entry. Read from g_evaluatorTable, which is fixed when the program is
// built.
struct KindModes {
  uint8_t integer;
  uint8_t decimal;
  uint8_t text;
};
const std::array<KindModes, 256> KIND_MODES = [] {
  std::array<KindModes, 256> modes{};
  for (size_t k = 0; k < modes.size(); ++k) {
    const EvaluatorEntry& e = g_evaluatorTable[k];
    modes[k].integer = e.integer == EvalIntExpression            ? EVAL_MODE_INTEGER
                       : e.integer == EvalDecimalExpressionAsInt ? EVAL_MODE_DECIMAL
                                                                 : 0;
    modes[k].decimal = e.decimal == EvalIntExpressionAsDouble ? EVAL_MODE_INTEGER
                       : e.decimal == EvalDecimalExpression   ? EVAL_MODE_DECIMAL
                                                              : 0;
    modes[k].text = e.text == EvalStringExpression          ? EVAL_MODE_TEXT_INTEGER
                    : e.text == EvalStringExpressionDecimal ? EVAL_MODE_TEXT_DECIMAL
                                                            : 0;
  }
  return modes;
}();

// Every assignment instruction of the file whose two records have plans
// gets its compiled form.
void CompileAssignments(const LoadedScript& script, ScriptPlans& plans) {
  const size_t count = plans.instructionRecords.size();
  std::vector<uint32_t> compiled(count, NO_PLAN);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t code = script.block[SCRIPT_HEADER_SIZE + INSTRUCTION_SIZE * i];
    if (code != SLOT_LET || script.argCounts[i] < 2) continue;
    const size_t k = plans.instructionRecords[i];
    const PlanOp* target = plans.recordPlans[k];
    const PlanOp* value = plans.recordPlans[k + 1];
    if (target == nullptr || value == nullptr) continue;
    const uint8_t* records = plans.firstRecord + ARGUMENT_RECORD_SIZE * k;
    const uint8_t* second = records + ARGUMENT_RECORD_SIZE;
    const uint8_t targetKind = records[ARG_KIND];
    compiled[i] = static_cast<uint32_t>(plans.assignments.size());
    const uint8_t valueKind = second[ARG_KIND];
    plans.assignments.push_back(AssignmentPlan{
        records, target, value, ScalarTargetVariable(targetKind, target), targetKind, records[ARG_OPERATOR], valueKind,
        KIND_MODES[targetKind].integer, KIND_MODES[valueKind].integer, DecimalModeOf(uint32_t{valueKind} + 5)});
  }
  // The records stay where they are from here on.
  plans.instructionAssignments.resize(count);
  for (size_t i = 0; i < count; ++i)
    plans.instructionAssignments[i] = compiled[i] != NO_PLAN ? &plans.assignments[compiled[i]] : nullptr;
}

}  // namespace

void TranslateExpression(const uint8_t* bytecode, uint32_t length, bool declaration, bool variablesAllowed,
                         std::vector<PlanOp>& out) {
  Translator(declaration, variablesAllowed, out).Run(bytecode, length);
}

int32_t RunPlan(const PlanOp* plan, uint8_t mode) {
  const int32_t result = (mode & 1) != 0 ? Run<true>(plan) : Run<false>(plan);
  return machine::EndRun(result);
}

const PlanOp* TranslateScratch(const uint8_t* bytecode, uint32_t length) {
  g_scratch.clear();
  TranslateExpression(bytecode, length, g_declarationMode != 0, g_variablesAllowed != 0, g_scratch);
  return g_scratch.data();
}

void ResetScratchPlan() { std::vector<PlanOp>().swap(g_scratch); }

// The modes of the number entries leave no result text: EndRun is only
// the result kept. The steps are called apart, so that a simple form
// runs in a function of its own size.
namespace {
[[gnu::noinline]] int32_t RunSteps(uint8_t mode, const PlanOp* plan) {
  machine::BeginRun();
  return mode == EVAL_MODE_INTEGER ? Execute<true>(plan) : Execute<false>(plan);
}

// A number run in mode `mode`: 0, or -1 after a failure, kept as
// lastRunResult; the result in slot 0.
template <bool INT>
[[gnu::always_inline]] inline int32_t RunNumber(uint8_t mode, const PlanOp* plan) {
  E.evalMode = mode;
  const int32_t result = plan->form != FORM_STEPS && RunSimple<INT, false>(plan) ? 0 : RunSteps(mode, plan);
  E.lastRunResult = result;
  return result;
}

// The number runs of RunIntegerPlan and RunDecimalPlan, inline in the
// compiled assignments below.
[[gnu::always_inline]] inline int32_t IntegerRun(uint8_t mode, const PlanOp* plan, int64_t* out) {
  if (mode == EVAL_MODE_INTEGER) {
    const int32_t result = RunNumber<true>(mode, plan);
    *out = E.values[0].intValue;
    return result;
  }
  const int32_t result = RunNumber<false>(mode, plan);
  *out = TruncToInt64(E.values[0].decimalValue);
  return result;
}

[[gnu::always_inline]] inline int32_t DecimalRun(uint8_t mode, const PlanOp* plan, double* out) {
  if (mode == EVAL_MODE_INTEGER) {
    const int32_t result = RunNumber<true>(mode, plan);
    *out = static_cast<double>(E.values[0].intValue);
    return result;
  }
  const int32_t result = RunNumber<false>(mode, plan);
  *out = E.values[0].decimalValue;
  return result;
}

// The run of a number plan in mode `mode` when it has a simple form that
// runs without its steps, as RunNumber runs it: true once it ran; false,
// with only the mode set, when the plan needs its steps. Nothing here
// calls a function, so that a compiled assignment whose plans all run so
// makes no call at all.
[[gnu::always_inline]] inline bool RunNumberSimply(uint8_t mode, const PlanOp* plan) {
  E.evalMode = mode;
  if (plan->form == FORM_STEPS) return false;
  if (!(mode == EVAL_MODE_INTEGER ? RunSimple<true, false>(plan) : RunSimple<false, false>(plan))) return false;
  E.lastRunResult = 0;
  return true;
}

// The rest of RunNumber once RunNumberSimply declined: the steps run.
[[gnu::always_inline]] inline int32_t RunNumberSteps(uint8_t mode, const PlanOp* plan) {
  const int32_t result = RunSteps(mode, plan);
  E.lastRunResult = result;
  return result;
}

// The value of a compiled assignment, run in the mode of the number type
// its variable had before the run (`integer`), applied with the
// assignment's operator to element e of v when it is one of the
// variable's.
[[gnu::always_inline]] inline int32_t StoreNumber(VariableRecord& v, int32_t e, bool integer, const AssignmentPlan& a) {
  if (integer) {
    const int64_t x =
        a.integerMode == EVAL_MODE_INTEGER ? E.values[0].intValue : TruncToInt64(E.values[0].decimalValue);
    if (v.intElements != nullptr && e >= 0 && e < v.elementCount) ApplyIntOperator(a.op, v.intElements[e], x);
    return 0;
  }
  const double d =
      a.decimalMode == EVAL_MODE_INTEGER ? static_cast<double>(E.values[0].intValue) : E.values[0].decimalValue;
  if (v.decimalElements != nullptr && e >= 0 && e < v.elementCount) ApplyDecimalOperator(a.op, v.decimalElements[e], d);
  return 0;
}

// AssignNumber for a value that needs its steps, apart so that the calls
// stay out of the common path.
[[gnu::noinline]] int32_t AssignNumberBySteps(VariableRecord& v, int32_t e, bool integer, const AssignmentPlan& a) {
  if (RunNumberSteps(integer ? a.integerMode : a.decimalMode, a.value) != 0) return -1;
  return StoreNumber(v, e, integer, a);
}

// A number element of a user variable given the value of a compiled
// assignment, as the general steps give it: the value in the mode of the
// variable's type (which the caller has found to have its entry), the
// operator applied to the element when it is one of the variable's.
[[gnu::always_inline]] inline int32_t AssignNumber(VariableRecord& v, int32_t e, const AssignmentPlan& a) {
  const bool integer = v.type == VARIABLE_INTEGER;
  if (!RunNumberSimply(integer ? a.integerMode : a.decimalMode, a.value)) return AssignNumberBySteps(v, e, integer, a);
  return StoreNumber(v, e, integer, a);
}

// The mode of the value's entry for a number variable's type; 0 for
// another type or a kind without the entry.
inline uint8_t NumberMode(const VariableRecord& v, const AssignmentPlan& a) {
  return v.type == VARIABLE_INTEGER ? a.integerMode : v.type == VARIABLE_DECIMAL ? a.decimalMode : 0;
}

// The rest of a compiled assignment once its target ran: the variable it
// named last gets the value.
[[gnu::always_inline]] inline int32_t AssignToReference(const AssignmentPlan& a) {
  const LastVariableReference& ref = E.lastReference;
  if (ref.variable >= FIRST_USER_VARIABLE && ref.wholeArray == 0) {
    VariableRecord* v = VariableAt(ref.variable);
    if (v != nullptr && NumberMode(*v, a) != 0) return AssignNumber(*v, static_cast<int32_t>(ref.element), a);
  }
  return FinishAssignmentPlan(a, ASSIGN_REFERENCED);
}

// A compiled assignment whose target needs its steps.
[[gnu::noinline]] int32_t AssignAfterTargetSteps(const AssignmentPlan& a) {
  if (RunNumberSteps(a.targetMode, a.target) != 0) return -1;
  return AssignToReference(a);
}
}  // namespace

int32_t RunIntegerPlan(uint8_t mode, const PlanOp* plan, int64_t* out) { return IntegerRun(mode, plan, out); }

int32_t RunDecimalPlan(uint8_t mode, const PlanOp* plan, double* out) { return DecimalRun(mode, plan, out); }

int32_t RunAssignmentPlan(const AssignmentPlan& a) {
  if (a.scalar != 0) {
    VariableRecord* v = NumberScalarRecord(a.scalar);
    if (v == nullptr || NumberMode(*v, a) == 0) return FinishAssignmentPlan(a, ASSIGN_GENERALLY);
    E.lastReference = LastVariableReference{a.scalar, 0, SIGIL_NONE, 0};
    return AssignNumber(*v, 0, a);
  }
  if (a.targetMode == 0) return FinishAssignmentPlan(a, ASSIGN_GENERALLY);
  E.lastReference = LastVariableReference{-1, 0, SIGIL_NONE, 0};
  // The target's value is not needed, only the variable it names.
  if (!RunNumberSimply(a.targetMode, a.target)) return AssignAfterTargetSteps(a);
  return AssignToReference(a);
}

uint8_t IntegerModeOf(uint32_t kind) { return kind < KIND_MODES.size() ? KIND_MODES[kind].integer : 0; }
uint8_t DecimalModeOf(uint32_t kind) { return kind < KIND_MODES.size() ? KIND_MODES[kind].decimal : 0; }

int64_t PlanInteger(uint8_t kind, const PlanOp* plan) {
  const uint8_t mode = KIND_MODES[kind].integer;
  if (mode == 0) return g_evaluatorTable[kind].integer(nullptr, 0);  // no entry: reported without a run
  int64_t x = 0;
  RunIntegerPlan(mode, plan, &x);
  return x;
}

uint16_t ScalarTargetVariable(uint8_t kind, const PlanOp* plan) {
  if (plan[0].code != PlanCode::PUSH_VAR || plan[1].code != PlanCode::END || plan[0].sigil != SIGIL_NONE ||
      plan[0].variable < FIRST_USER_VARIABLE || KIND_MODES[kind].integer == 0)
    return 0;
  return plan[0].variable;
}

const VariableRecord* NumberScalarTarget(uint8_t kind, const PlanOp* plan) {
  const uint16_t n = ScalarTargetVariable(kind, plan);
  return n != 0 ? NumberScalarRecord(n) : nullptr;
}

bool KindRunsInteger(uint32_t kind) { return kind < KIND_MODES.size() && KIND_MODES[kind].integer != 0; }
bool KindRunsDecimal(uint32_t kind) { return kind < KIND_MODES.size() && KIND_MODES[kind].decimal != 0; }

const VariableRecord* NameNumberScalar(uint8_t kind, const PlanOp* plan) {
  const VariableRecord* v = NumberScalarTarget(kind, plan);
  if (v == nullptr) return nullptr;
  const uint8_t mode = KIND_MODES[kind].integer;
  // The run: the mode set, the reference named, the value in slot 0.
  E.evalMode = mode;
  machine::BeginRun();
  E.lastReference.variable = plan[0].variable;
  E.lastReference.element = 0;
  E.lastReference.sigil = SIGIL_NONE;
  if (mode == EVAL_MODE_INTEGER)
    PushScalar<true>(E.values[0], false, v);
  else
    PushScalar<false>(E.values[0], false, v);
  E.valueTop = plan[1].top;
  machine::EndRun(0);
  return v;
}

double PlanDecimal(uint8_t kind, const PlanOp* plan) {
  const uint8_t mode = KIND_MODES[kind].decimal;
  if (mode == 0) return g_evaluatorTable[kind].decimal(nullptr, 0);
  double d = 0.0;
  RunDecimalPlan(mode, plan, &d);
  return d;
}

int32_t PlanText(uint8_t kind, char* buffer, const PlanOp* plan) {
  const uint8_t mode = KIND_MODES[kind].text;
  if (mode == 0) return g_evaluatorTable[kind].text(buffer, nullptr, 0);
  E.evalMode = mode;
  RunPlan(plan, mode);
  return machine::CopyResultText(buffer);
}

ScriptPlans* TranslateScriptFile(const LoadedScript& script, const uint8_t* firstRecord) {
  auto* plans = new (std::nothrow) ScriptPlans{};
  if (plans == nullptr) return nullptr;
  try {
    const auto count = static_cast<size_t>(script.instructionCount > 0 ? script.instructionCount : 0);
    plans->instructionRecords.resize(count);
    size_t records = 0;
    for (size_t i = 0; i < count; ++i) {
      plans->instructionRecords[i] = static_cast<uint32_t>(records);
      records += script.argCounts[i];
    }
    plans->firstRecord = firstRecord;
    plans->recordCount = records;
    std::vector<uint32_t> first(records, NO_PLAN);
    for (size_t k = 0; k < records; ++k) {
      const uint8_t* record = firstRecord + ARGUMENT_RECORD_SIZE * k;
      const uint32_t offset = ArgumentField32(record, ARG_OFFSET);
      const uint32_t length = ArgumentField32(record, ARG_LENGTH);
      if (script.exprArea == nullptr || uint64_t{offset} + length > script.exprAreaSize) continue;
      first[k] = static_cast<uint32_t>(plans->ops.size());
      TranslateExpression(script.exprArea + offset, length, false, true, plans->ops);
    }
    // The steps stay where they are from here on.
    plans->recordPlans.resize(records);
    for (size_t k = 0; k < records; ++k) plans->recordPlans[k] = first[k] != NO_PLAN ? &plans->ops[first[k]] : nullptr;
    CompileAssignments(script, *plans);
  } catch (const std::bad_alloc&) {
    delete plans;
    return nullptr;
  }
  return plans;
}

void FreeScriptPlans(ScriptPlans* plans) { delete plans; }

int64_t EvaluateRecordInteger(const TaskContext* ctx, const uint8_t* record, uint8_t kind, const uint8_t* bytecode,
                              uint32_t length) {
  if (const PlanOp* plan = RecordPlanOf(ctx, record)) return PlanInteger(kind, plan);
  return g_evaluatorTable[kind].integer(bytecode, length);
}

double EvaluateRecordDecimal(const TaskContext* ctx, const uint8_t* record, uint8_t kind, const uint8_t* bytecode,
                             uint32_t length) {
  if (const PlanOp* plan = RecordPlanOf(ctx, record)) return PlanDecimal(kind, plan);
  return g_evaluatorTable[kind].decimal(bytecode, length);
}

int32_t EvaluateRecordText(const TaskContext* ctx, const uint8_t* record, uint8_t kind, char* buffer,
                           const uint8_t* bytecode, uint32_t length) {
  if (const PlanOp* plan = RecordPlanOf(ctx, record)) return PlanText(kind, buffer, plan);
  return g_evaluatorTable[kind].text(buffer, bytecode, length);
}

}  // namespace vt
