#include "script/evaluator.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/error_format.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/sjis.h"
#include "script/command_table.h"
#include "script/expression_machine.h"
#include "script/expression_plan.h"
#include "script/int_math.h"
#include "script/system_variable_readers.h"
#include "script/variables.h"

namespace vt {

EvaluatorState g_evaluator = {};
uint8_t g_declarationMode = 0;
uint8_t g_expressionRefused = 0;
uint8_t g_variablesAllowed = 1;

namespace machine {

namespace {
EvaluatorState& E = g_evaluator;
}  // namespace

// Odd modes compute in int64, even ones in double; inside an index list
// everything computes in int64.
inline bool IntComputation() { return (E.evalMode & 1) != 0 || E.indexDepth > 0; }

int32_t Fail(int32_t code) {
  ReportScriptError(code, 1);
  return -1;
}

inline void SetInteger(ValueSlot& s, int64_t v) {
  if (IntComputation()) {
    s.intValue = v;
    s.decimalValue = 0.0;
  } else {
    s.intValue = 0;
    s.decimalValue = static_cast<double>(v);
  }
  s.text = 0;
}

inline void SetDecimal(ValueSlot& s, double d) {
  if (IntComputation()) {
    s.intValue = TruncToInt64(d);
    s.decimalValue = 0.0;
  } else {
    s.intValue = 0;
    s.decimalValue = d;
  }
  s.text = 0;
}

// A comparison or logical result: 1 or 0, 1.0 or 0.0.
inline void SetTruth(ValueSlot& s, bool b) { SetInteger(s, b ? 1 : 0); }

inline int32_t PushInteger(int64_t v) {
  if (E.valueTop >= VALUE_STACK_SIZE) return Fail(ERROR_BAD_BYTECODE);
  SetInteger(E.values[E.valueTop++], v);
  return 0;
}

inline int32_t PushDecimal(double d) {
  if (E.valueTop >= VALUE_STACK_SIZE) return Fail(ERROR_BAD_BYTECODE);
  SetDecimal(E.values[E.valueTop++], d);
  return 0;
}

// Takes the next text number, allocating its buffer on first use.
int32_t NewText(uint16_t* number) {
  if (E.textTop >= TEXT_BUFFER_COUNT) return Fail(ERROR_BAD_BYTECODE);
  if (E.texts[E.textTop] == nullptr) {
    E.texts[E.textTop] = static_cast<char*>(std::malloc(TEXT_BUFFER_SIZE));
    if (E.texts[E.textTop] == nullptr) {
      g_quitRequested.store(1);
      return -1;
    }
  }
  *number = static_cast<uint16_t>(E.textTop++);
  return 0;
}

// Makes slot s a text holding bytes (cut to the buffer at a character).
int32_t SetText(ValueSlot& s, const char* bytes, size_t length) {
  uint16_t t = 0;
  if (NewText(&t) != 0) return -1;
  length = CutAtCharacter(bytes, length, TEXT_BUFFER_SIZE - 1);
  std::memcpy(E.texts[t], bytes, length);
  E.texts[t][length] = '\0';
  E.textLengths[t] = static_cast<uint16_t>(length);
  s = ValueSlot{0, 0.0, t};
  return 0;
}

int32_t PushText(const char* bytes, size_t length) {
  if (E.valueTop >= VALUE_STACK_SIZE) return Fail(ERROR_BAD_BYTECODE);
  if (SetText(E.values[E.valueTop], bytes, length) != 0) return -1;
  ++E.valueTop;
  return 0;
}

inline uint8_t SigilOf(uint8_t b) { return b == '`' ? SIGIL_BACKQUOTE : b == '#' ? SIGIL_HASH : SIGIL_NONE; }

// The value of one element as the current computation's number, or a text.
int32_t PushElementValue(int32_t n, int64_t element) {
  const VariableRecord* v = VariableAt(n);
  switch (v != nullptr ? v->type : 0) {
    case VARIABLE_INTEGER:
      return PushInteger(ReadElementInt(n, element));
    case VARIABLE_DECIMAL:
      return PushDecimal(ReadElementDouble(n, element));
    case VARIABLE_STRING: {
      const char* t = ReadElementString(n, element);
      return t != nullptr ? PushText(t, std::strlen(t)) : PushText("", 0);
    }
    default:
      return PushInteger(0);
  }
}

// A reference to an element: (n + upper half of the element) x 2^32 + lower
// half of the element, for user variables; 0 for system variables.
inline int64_t ElementReference(int32_t n, int64_t element) {
  if (n < FIRST_USER_VARIABLE) return 0;
  const uint64_t high = static_cast<uint64_t>(n) + static_cast<uint64_t>(element >> 32);
  return static_cast<int64_t>((high << 32) + static_cast<uint32_t>(element));
}

// Pushes an element's value, or its reference when a sigil is given, as the
// current computation's number (integer or decimal) or a text.
int32_t PushVariable(int32_t n, int64_t element, uint8_t sigil) {
  if (sigil != SIGIL_NONE) return PushInteger(ElementReference(n, element));
  return PushElementValue(n, element);
}

inline void SetLastReference(int32_t n, uint8_t sigil) {
  E.lastReference.variable = n;
  E.lastReference.element = 0;
  E.lastReference.sigil = sigil;
}

// ---- Opcode handlers -------------------------------------------------------

int32_t OpUnknown(const uint8_t*, uint32_t) { return Fail(ERROR_BAD_BYTECODE); }

int32_t OpNoOperation(const uint8_t*, uint32_t) { return CmdNoOperation(); }

// 'M': [quote][text][quote]. "\\" is a backslash, "\n" a line feed, "\t" a
// tab; a backslash before any other byte is dropped (so one before the quote
// ends the text); two-byte characters are copied whole. A literal without
// its closing quote, or longer than a text buffer, is refused.
int32_t OpPushString(const uint8_t* op, uint32_t length) {
  if (E.valueTop >= VALUE_STACK_SIZE) return Fail(ERROR_BAD_BYTECODE);
  uint16_t t = 0;
  if (NewText(&t) != 0) return -1;
  char* out = E.texts[t];
  const uint8_t quote = op[0];
  constexpr size_t room = TEXT_BUFFER_SIZE - 1;
  size_t n = 0;
  uint32_t i = 1;
  bool closed = false;
  while (i < length) {
    const uint8_t c = op[i];
    if (LeadByteTable[c] != 0 && i + 1 < length) {
      if (n + 2 > room) return Fail(ERROR_BAD_BYTECODE);
      out[n++] = static_cast<char>(c);
      out[n++] = static_cast<char>(op[i + 1]);
      i += 2;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < length) {
        const uint8_t e = op[i + 1];
        const char escaped = e == '\\' ? '\\' : e == 'n' ? '\n' : e == 't' ? '\t' : '\0';
        if (escaped != '\0') {
          if (n + 1 > room) return Fail(ERROR_BAD_BYTECODE);
          out[n++] = escaped;
          i += 2;
          continue;
        }
      }
      ++i;
      continue;
    }
    if (c == quote) {
      closed = true;
      break;
    }
    if (n + 1 > room) return Fail(ERROR_BAD_BYTECODE);
    out[n++] = static_cast<char>(c);
    ++i;
  }
  if (!closed) return Fail(ERROR_BAD_BYTECODE);
  out[n] = '\0';
  // A NUL byte inside the literal ends the text.
  E.textLengths[t] = static_cast<uint16_t>(strnlen(out, n));
  E.values[E.valueTop++] = ValueSlot{0, 0.0, t};
  return 0;
}

// 'H': [sigil][u16 variable].
int32_t OpPushVariable(const uint8_t* op, uint32_t) {
  const uint8_t sigil = SigilOf(op[0]);
  const int32_t n = ReadLe16(op + 1);
  SetLastReference(n, sigil);
  if (g_declarationMode != 0 && E.indexDepth == 0) return 0;
  if (VariableAt(n) == nullptr) return Fail(ERROR_NO_SUCH_VARIABLE);
  return PushVariable(n, 0, sigil);
}

// 'V': [sigil][u16 variable]; opens an index list with a placeholder slot.
int32_t OpBeginIndex(const uint8_t* op, uint32_t) {
  const uint8_t sigil = SigilOf(op[0]);
  const int32_t n = ReadLe16(op + 1);
  SetLastReference(n, sigil);
  if (!(g_declarationMode != 0 && E.indexDepth == 0) && VariableAt(n) == nullptr) return Fail(ERROR_NO_SUCH_VARIABLE);
  if (E.indexDepth >= MAX_INDEX_DEPTH || E.valueTop >= VALUE_STACK_SIZE) return Fail(ERROR_BAD_BYTECODE);
  E.indexLists[E.indexDepth] = IndexListFrame{E.valueTop, n, sigil};
  E.values[E.valueTop++] = ValueSlot{0, 0.0, 0};
  ++E.indexDepth;
  return 0;
}

// System variables whose first index is a reference to another variable.
inline bool TakesReferenceIndex(int32_t n) {
  return n == SYS_INDIRECT_INTEGER || n == SYS_INDIRECT_DECIMAL || n == SYS_INDIRECT_TEXT || n == SYS_INDIRECT_TYPE;
}

// The row-major element of indices[0..dims) within sizes; -1 after a report.
int32_t RowMajorElement(const int64_t* indices, int dims, const int32_t* sizes, int64_t* element) {
  int64_t e = 0;
  for (int k = 0; k < dims; ++k) {
    if (indices[k] < 0 || indices[k] >= sizes[k]) return Fail(ERROR_INDEX_OUT_OF_RANGE);
    e = WrapAdd(WrapMul(e, sizes[k]), indices[k]);
  }
  *element = e;
  return 0;
}

// The element named by an index list on one of the reference-taking system
// variables: the referenced variable in the upper 32 bits, its element in
// the lower 32. A single index passes the reference on as it is: the
// readers give 0 for a reference to a system variable or to no variable.
// Further indices need the referenced variable's dimensions, so a
// reference to a number without a record is refused then.
int32_t ReferencedElement(int32_t count, int64_t* element) {
  const int64_t reference = E.indexValues[0];
  const int64_t target = reference >> 32;
  const int64_t targetElement = static_cast<uint32_t>(reference);
  int64_t e = 0;
  const VariableRecord* r = count == 1 ? nullptr : VariableAt(target);
  if (count == 1) {
    e = targetElement;
  } else if (r == nullptr) {
    return Fail(ERROR_NO_SUCH_VARIABLE);
  } else if (count == 2 && (r->dimensionCount != 1 || targetElement >= r->dimensionSizes[0])) {
    e = E.indexValues[1];
  } else {
    const int further = count - 1;
    if (further != r->dimensionCount) return Fail(ERROR_INDEX_COUNT);
    if (RowMajorElement(E.indexValues + 1, further, r->dimensionSizes, &e) != 0) return -1;
  }
  *element = static_cast<int64_t>(static_cast<uint64_t>(target) << 32 | static_cast<uint32_t>(e));
  return 0;
}

// ')': closes the innermost index list and pushes the element it names.
int32_t OpEndIndex(const uint8_t*, uint32_t) {
  if (E.indexDepth <= 0) return Fail(ERROR_BAD_BYTECODE);
  --E.indexDepth;
  const IndexListFrame f = E.indexLists[E.indexDepth];
  const int32_t count = E.valueTop - f.placeholder - 1;
  if (count < 0) return Fail(ERROR_BAD_BYTECODE);  // an operator took the placeholder
  if (count > MAX_INDEX_VALUES) return Fail(ERROR_INDEX_COUNT);
  return CloseIndexList(f, count);
}

int32_t CloseIndexList(const IndexListFrame& f, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const ValueSlot& s = E.values[f.placeholder + 1 + k];
    if (s.text != 0) return Fail(ERROR_TEXT_NUMBER_MISMATCH);
    E.indexValues[k] = s.intValue;
  }
  E.indexCount = count;
  E.lastReference.variable = f.variable;
  E.lastReference.sigil = f.sigil;
  if (g_declarationMode != 0 && E.indexDepth == 0) return 0;

  const VariableRecord* v = VariableAt(f.variable);
  if (v == nullptr) return Fail(ERROR_NO_SUCH_VARIABLE);
  int64_t element = 0;
  if (TakesReferenceIndex(f.variable) && count >= 1) {
    if (ReferencedElement(count, &element) != 0) return -1;
  } else {
    const int dims = v->dimensionCount;
    if (dims < 0 || dims > MAX_DIMENSIONS || count < dims) return Fail(ERROR_INDEX_COUNT);
    if (RowMajorElement(E.indexValues, dims, v->dimensionSizes, &element) != 0) return -1;
  }
  E.valueTop = f.placeholder;
  // Set before the read: the readers of the reference-taking system
  // variables point the last reference at the variable referred to.
  E.lastReference.element = element;
  return PushVariable(f.variable, element, f.sigil);
}

// 'v': [sigil][u16 variable]; names a whole array.
int32_t OpPushWholeArray(const uint8_t* op, uint32_t) {
  const uint8_t sigil = SigilOf(op[0]);
  const int32_t n = ReadLe16(op + 1);
  if (VariableAt(n) == nullptr) return Fail(ERROR_NO_SUCH_VARIABLE);
  SetLastReference(n, sigil);
  E.lastReference.wholeArray = 1;
  return PushInteger(0);
}

int32_t OpVariablesRefused(const uint8_t*, uint32_t) {
  g_expressionRefused = 1;
  return -1;
}

int32_t OpPushInt8(const uint8_t* op, uint32_t) { return PushInteger(static_cast<int8_t>(op[0])); }
int32_t OpPushInt16(const uint8_t* op, uint32_t) { return PushInteger(static_cast<int16_t>(ReadLe16(op))); }
int32_t OpPushInt32(const uint8_t* op, uint32_t) { return PushInteger(static_cast<int32_t>(ReadLe32(op))); }
int32_t OpPushInt64(const uint8_t* op, uint32_t) { return PushInteger(static_cast<int64_t>(ReadLe64(op))); }
int32_t OpPushDouble(const uint8_t* op, uint32_t) {
  const uint64_t bits = ReadLe64(op);
  double d = 0.0;
  std::memcpy(&d, &bits, sizeof d);
  return PushDecimal(d);
}

inline ValueSlot* Top() {
  if (E.valueTop < 1) {
    Fail(ERROR_BAD_BYTECODE);
    return nullptr;
  }
  return &E.values[E.valueTop - 1];
}

int32_t OpNegate(const uint8_t*, uint32_t) {
  ValueSlot* s = Top();
  if (s == nullptr) return -1;
  if (IntComputation())
    SetInteger(*s, WrapNeg(s->intValue));
  else
    SetDecimal(*s, -s->decimalValue);
  return 0;
}

int32_t OpToString(const uint8_t*, uint32_t) {
  ValueSlot* s = Top();
  if (s == nullptr) return -1;
  char digits[400];
  size_t n = 0;
  if (IntComputation())
    n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, s->intValue).ptr - digits);
  else
    n = FormatDecimalFixed(s->decimalValue, digits, sizeof digits);
  return SetText(*s, digits, n);
}

// The text-to-int64 conversion: an optional '-' and decimal digits, up to
// the first other byte; an overflow saturates, nothing to convert gives 0.
int64_t TextToInt64(const char* text, size_t length) {
  size_t k = 0;
  const bool negative = length > 0 && text[0] == '-';
  if (negative) ++k;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t value = 0;
  for (; k < length && text[k] >= '0' && text[k] <= '9'; ++k) {
    const uint64_t d = static_cast<uint64_t>(text[k] - '0');
    value = value > (limit - d) / 10 ? limit : value * 10 + d;
  }
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// The text-to-double conversion of the longest number at the start of the
// text; nothing to convert gives 0.0, an overflow the infinity of its sign.
double TextToDouble(const char* text, size_t length) {
  double d = 0.0;
  const auto r = std::from_chars(text, text + length, d, std::chars_format::fixed);
  if (r.ec == std::errc::invalid_argument) return 0.0;
  if (r.ec == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    // Out of range is an overflow when a non-zero digit stands before the
    // point, else an underflow.
    bool large = false;
    for (size_t k = negative ? 1 : 0; k < length && text[k] != '.'; ++k)
      large = large || (text[k] >= '1' && text[k] <= '9');
    if (large) return negative ? -HUGE_VAL : HUGE_VAL;
    return negative ? -0.0 : 0.0;
  }
  return d;
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 'i': the top text becomes a number.
int32_t OpToNumber(const uint8_t*, uint32_t) {
  ValueSlot* s = Top();
  if (s == nullptr) return -1;
  if (s->text == 0) return Fail(ERROR_TEXT_NUMBER_MISMATCH);
  int64_t integer = 0;
  double decimal = 0.0;
  switch (ParseNumberText(E.texts[s->text], E.textLengths[s->text], &integer, &decimal)) {
    case NumberText::INTEGER:
      SetInteger(*s, integer);
      return 0;
    case NumberText::DECIMAL:
      SetDecimal(*s, decimal);
      return 0;
    case NumberText::REFUSED:
      return -1;  // refused without a report
    case NumberText::NOT_A_NUMBER:
      break;
  }
  return Fail(ERROR_NOT_A_NUMBER);
}

// The two operands of a binary operator (left below, right on top); null
// after a report when the stack holds fewer than two values.
inline bool TwoOperands(ValueSlot** left, const ValueSlot** right) {
  if (E.valueTop < 2) {
    Fail(ERROR_BAD_BYTECODE);
    return false;
  }
  *left = &E.values[E.valueTop - 2];
  *right = &E.values[E.valueTop - 1];
  return true;
}

// A binary operator on the number fields; the result replaces the left
// slot, which becomes a number whatever it held.
template <class IntOp, class DecimalOp>
inline int32_t NumberOperator(IntOp intOp, DecimalOp decimalOp) {
  ValueSlot* l = nullptr;
  const ValueSlot* r = nullptr;
  if (!TwoOperands(&l, &r)) return -1;
  if (IntComputation())
    SetInteger(*l, intOp(l->intValue, r->intValue));
  else
    SetDecimal(*l, decimalOp(l->decimalValue, r->decimalValue));
  --E.valueTop;
  return 0;
}

// A comparison on the number fields: 1 or 0 (1.0 or 0.0).
template <class Compare>
inline int32_t CompareOperator(Compare compare) {
  ValueSlot* l = nullptr;
  const ValueSlot* r = nullptr;
  if (!TwoOperands(&l, &r)) return -1;
  if (IntComputation())
    SetTruth(*l, compare(l->intValue, r->intValue));
  else
    SetTruth(*l, compare(l->decimalValue, r->decimalValue));
  --E.valueTop;
  return 0;
}

int32_t OpAdd(const uint8_t*, uint32_t) {
  ValueSlot* l = nullptr;
  const ValueSlot* r = nullptr;
  if (!TwoOperands(&l, &r)) return -1;
  if (l->text != 0 && r->text != 0) {
    // The right text is appended when both fit; else the left one stays.
    const size_t ln = E.textLengths[l->text];
    const size_t rn = E.textLengths[r->text];
    if (ln + rn < TEXT_BUFFER_SIZE) {
      std::memcpy(E.texts[l->text] + ln, E.texts[r->text], rn + 1);
      E.textLengths[l->text] = static_cast<uint16_t>(ln + rn);
    }
    --E.valueTop;
    return 0;
  }
  if (l->text != 0 || r->text != 0) return Fail(ERROR_TEXT_NUMBER_MISMATCH);
  return NumberOperator(WrapAdd, [](double a, double b) { return a + b; });
}

int32_t OpSubtract(const uint8_t*, uint32_t) {
  return NumberOperator(WrapSub, [](double a, double b) { return a - b; });
}

int32_t OpMultiply(const uint8_t*, uint32_t) {
  return NumberOperator(WrapMul, [](double a, double b) { return a * b; });
}

int32_t OpDivide(const uint8_t*, uint32_t) {
  return NumberOperator([](int64_t a, int64_t b) { return b == 0 ? 0 : WrapDiv(a, b); },
                        [](double a, double b) { return b == 0.0 ? 0.0 : a / b; });
}

// Integer-only operators leave the left value in decimal computation.
inline double KeepLeft(double a, double) { return a; }

int32_t OpRemainder(const uint8_t*, uint32_t) {
  return NumberOperator([](int64_t a, int64_t b) { return b == 0 ? 0 : WrapRem(a, b); }, KeepLeft);
}

int32_t OpBitAnd(const uint8_t*, uint32_t) {
  return NumberOperator([](int64_t a, int64_t b) { return a & b; }, KeepLeft);
}
int32_t OpBitOr(const uint8_t*, uint32_t) {
  return NumberOperator([](int64_t a, int64_t b) { return a | b; }, KeepLeft);
}
int32_t OpBitXor(const uint8_t*, uint32_t) {
  return NumberOperator([](int64_t a, int64_t b) { return a ^ b; }, KeepLeft);
}

// '=' and '!': numbers, or two texts compared byte by byte.
int32_t EqualityOperator(bool wantEqual) {
  ValueSlot* l = nullptr;
  const ValueSlot* r = nullptr;
  if (!TwoOperands(&l, &r)) return -1;
  if (l->text != 0 && r->text != 0) {
    const size_t ln = E.textLengths[l->text];
    const bool equal = ln == E.textLengths[r->text] && std::memcmp(E.texts[l->text], E.texts[r->text], ln) == 0;
    SetTruth(*l, equal == wantEqual);
    --E.valueTop;
    return 0;
  }
  if (l->text != 0 || r->text != 0) return Fail(ERROR_TEXT_NUMBER_MISMATCH);
  if (wantEqual) return CompareOperator([](auto a, auto b) { return a == b; });
  return CompareOperator([](auto a, auto b) { return a != b; });
}

int32_t OpEqual(const uint8_t*, uint32_t) { return EqualityOperator(true); }
int32_t OpNotEqual(const uint8_t*, uint32_t) { return EqualityOperator(false); }
int32_t OpGreater(const uint8_t*, uint32_t) {
  return CompareOperator([](auto a, auto b) { return a > b; });
}
int32_t OpLess(const uint8_t*, uint32_t) {
  return CompareOperator([](auto a, auto b) { return a < b; });
}
int32_t OpGreaterEqual(const uint8_t*, uint32_t) {
  return CompareOperator([](auto a, auto b) { return a >= b; });
}
int32_t OpLessEqual(const uint8_t*, uint32_t) {
  return CompareOperator([](auto a, auto b) { return a <= b; });
}
int32_t OpLogicalAnd(const uint8_t*, uint32_t) {
  return CompareOperator([](auto a, auto b) { return a != 0 && b != 0; });
}
int32_t OpLogicalOr(const uint8_t*, uint32_t) {
  return CompareOperator([](auto a, auto b) { return a != 0 || b != 0; });
}

// The operand bytes each opcode needs at least; a shorter operand is
// refused before its handler runs.
constexpr uint8_t OperandWidth(uint8_t opcode) {
  switch (opcode) {
    case 'M':
    case 'B':
      return 1;
    case 'W':
      return 2;
    case 'H':
    case 'V':
    case 'v':
      return 3;
    case 'I':
      return 4;
    case 'L':
    case 'F':
      return 8;
    default:
      return 0;
  }
}

constexpr auto OPERAND_WIDTHS = [] {
  struct Table {
    uint8_t width[256];
  } t{};
  for (int op = 0; op < 256; ++op) t.width[op] = OperandWidth(static_cast<uint8_t>(op));
  return t;
}();

// The entries of kinds without one.
int64_t NoIntegerEntry(const uint8_t*, uint32_t) {
  Fail(ERROR_BAD_BYTECODE);
  return 0;
}
double NoDecimalEntry(const uint8_t*, uint32_t) {
  Fail(ERROR_BAD_BYTECODE);
  return 0.0;
}
int32_t NoTextEntry(char*, const uint8_t*, uint32_t) {
  Fail(ERROR_BAD_BYTECODE);
  return 0;
}

int32_t CopyResultText(char* buffer) {
  if (E.resultText == nullptr) return 0;
  std::memcpy(buffer, E.resultText, static_cast<size_t>(E.resultLength) + 1);
  return E.resultLength;
}

}  // namespace machine

using namespace machine;

NumberText ParseNumberText(const char* text, size_t length, int64_t* integer, double* decimal) {
  if (length >= 2 && text[0] == '0' && text[1] == 'x') {
    uint64_t value = 0;
    size_t digits = 0;
    for (size_t k = 2; k < length && HexDigit(text[k]) >= 0; ++k, ++digits)
      value = value << 4 | static_cast<uint64_t>(HexDigit(text[k]));
    if (digits == 0 || digits > 16) return NumberText::REFUSED;
    *integer = static_cast<int64_t>(value);
    return NumberText::INTEGER;
  }
  bool fraction = false;
  size_t k = 0;
  for (; k < length; ++k) {
    const char c = text[k];
    if (IsLeadByte(c)) break;
    if (c == '.')
      fraction = true;
    else if (!((c >= '0' && c <= '9') || c == '-'))
      break;
  }
  if (k < length) return NumberText::NOT_A_NUMBER;
  if (fraction) {
    *decimal = TextToDouble(text, length);
    return NumberText::DECIMAL;
  }
  *integer = TextToInt64(text, length);
  return NumberText::INTEGER;
}

constexpr std::array<EvaluatorEntry, 256> g_evaluatorTable = [] {
  std::array<EvaluatorEntry, 256> t{};
  for (auto& e : t) e = EvaluatorEntry{NoIntegerEntry, NoDecimalEntry, NoTextEntry};
  t[1] = {EvalIntExpression, EvalIntExpressionAsDouble, EvalStringExpression};
  t[2] = {EvalDecimalExpressionAsInt, EvalDecimalExpression, EvalStringExpression};
  t[3] = {EvalIntExpression, EvalIntExpressionAsDouble, EvalStringExpression};
  t[4] = {EvalDecimalExpressionAsInt, EvalDecimalExpression, EvalStringExpressionDecimal};
  // The assignment command adds 5 to the kind of a decimal target.
  for (int kind = 6; kind <= 9; ++kind) t[kind].decimal = EvalDecimalExpression;
  return t;
}();

namespace {

// The expression machine's opcodes with variables allowed; every other byte
// is OpUnknown.
constexpr std::array<OpcodeHandler, 256> BuildOpcodeTable() {
  std::array<OpcodeHandler, 256> t{};
  for (auto& h : t) h = OpUnknown;
  const auto Set = [&t](char opcode, OpcodeHandler h) { t[static_cast<uint8_t>(opcode)] = h; };
  Set('M', OpPushString);
  Set('H', OpPushVariable);
  Set('V', OpBeginIndex);
  Set('v', OpPushWholeArray);
  Set(')', OpEndIndex);
  Set('B', OpPushInt8);
  Set('W', OpPushInt16);
  Set('I', OpPushInt32);
  Set('L', OpPushInt64);
  Set('F', OpPushDouble);
  Set('R', OpNegate);
  Set('s', OpToString);
  Set('i', OpToNumber);
  Set('+', OpAdd);
  Set('-', OpSubtract);
  Set('*', OpMultiply);
  Set('/', OpDivide);
  Set('%', OpRemainder);
  Set('=', OpEqual);
  Set('!', OpNotEqual);
  Set('>', OpGreater);
  Set('<', OpLess);
  Set('Z', OpGreaterEqual);
  Set('S', OpLessEqual);
  Set('A', OpBitAnd);
  Set('O', OpBitOr);
  Set('^', OpBitXor);
  Set('&', OpLogicalAnd);
  Set('|', OpLogicalOr);
  Set(',', OpNoOperation);
  return t;
}

}  // namespace

constinit std::array<OpcodeHandler, 256> g_opcodeTable = BuildOpcodeTable();

namespace machine {

namespace {
constexpr std::array<OpcodeHandler, 256> FULL_OPCODE_TABLE = BuildOpcodeTable();
}  // namespace

OpcodeHandler FullOpcodeHandler(uint8_t opcode) { return FULL_OPCODE_TABLE[opcode]; }
uint8_t OperandWidthOf(uint8_t opcode) { return OPERAND_WIDTHS.width[opcode]; }

}  // namespace machine

void InstallOpcodeTable(int8_t variablesAllowed) {
  const bool allowed = variablesAllowed != 0;
  g_variablesAllowed = allowed ? 1 : 0;
  g_opcodeTable['H'] = allowed ? OpPushVariable : OpVariablesRefused;
  g_opcodeTable['V'] = allowed ? OpBeginIndex : OpVariablesRefused;
  g_opcodeTable['v'] = allowed ? OpPushWholeArray : OpVariablesRefused;
}

int32_t RunExpressionDecoded(const uint8_t* bytecode, uint32_t length) {
  BeginRun();
  int32_t result = 0;
  uint32_t pos = 0;
  while (pos < length) {
    const uint32_t left = length - pos;
    if (left < 3) {
      result = Fail(ERROR_BAD_BYTECODE);
      break;
    }
    const uint8_t opcode = bytecode[pos];
    const uint32_t operandLength = ReadLe16(bytecode + pos + 1);
    if (operandLength > left - 3 || operandLength < OPERAND_WIDTHS.width[opcode]) {
      result = Fail(ERROR_BAD_BYTECODE);
      break;
    }
    if ((g_opcodeTable[opcode](bytecode + pos + 3, operandLength) & 0xFF) != 0) {
      result = -1;
      break;
    }
    pos += 3 + operandLength;
  }
  return EndRun(result);
}

int32_t RunExpression(const uint8_t* bytecode, uint32_t length) {
  return RunPlan(TranslateScratch(bytecode, length), E.evalMode);
}

int64_t EvalIntExpression(const uint8_t* bytecode, uint32_t length) {
  E.evalMode = EVAL_MODE_INTEGER;
  RunExpression(bytecode, length);
  return E.values[0].intValue;
}

int64_t EvalDecimalExpressionAsInt(const uint8_t* bytecode, uint32_t length) {
  E.evalMode = EVAL_MODE_DECIMAL;
  RunExpression(bytecode, length);
  return TruncToInt64(E.values[0].decimalValue);
}

double EvalIntExpressionAsDouble(const uint8_t* bytecode, uint32_t length) {
  E.evalMode = EVAL_MODE_INTEGER;
  RunExpression(bytecode, length);
  return static_cast<double>(E.values[0].intValue);
}

double EvalDecimalExpression(const uint8_t* bytecode, uint32_t length) {
  E.evalMode = EVAL_MODE_DECIMAL;
  RunExpression(bytecode, length);
  return E.values[0].decimalValue;
}

int32_t EvalStringExpression(char* buffer, const uint8_t* bytecode, uint32_t length) {
  E.evalMode = EVAL_MODE_TEXT_INTEGER;
  RunExpression(bytecode, length);
  return CopyResultText(buffer);
}

int32_t EvalStringExpressionDecimal(char* buffer, const uint8_t* bytecode, uint32_t length) {
  E.evalMode = EVAL_MODE_TEXT_DECIMAL;
  RunExpression(bytecode, length);
  return CopyResultText(buffer);
}

bool HasEvaluatorEntry(uint8_t kind, EvaluatorResult result) {
  const EvaluatorEntry& e = g_evaluatorTable[kind];
  switch (result) {
    case EvaluatorResult::INTEGER:
      return e.integer != NoIntegerEntry;
    case EvaluatorResult::DECIMAL:
      return e.decimal != NoDecimalEntry;
    case EvaluatorResult::TEXT:
      return e.text != NoTextEntry;
  }
  return false;
}

size_t FormatDecimalFixed(double value, char* out, size_t outSize) {
  const char* special = std::isnan(value) ? "nan" : !std::isinf(value) ? nullptr : value < 0 ? "-inf" : "inf";
  size_t n = 0;
  if (special != nullptr) {
    n = std::strlen(special);
    if (n >= outSize) n = 0;
    std::memcpy(out, special, n);
  } else {
    const auto r = std::to_chars(out, out + outSize - 1, value, std::chars_format::fixed, 6);
    n = r.ec == std::errc{} ? static_cast<size_t>(r.ptr - out) : 0;
  }
  out[n] = '\0';
  return n;
}

void ResetEvaluator() {
  for (char*& t : E.texts) {
    std::free(t);
    t = nullptr;
  }
  std::memset(&E, 0, sizeof E);
  g_declarationMode = 0;
  g_expressionRefused = 0;
  InstallOpcodeTable(1);
  ResetScratchPlan();
}

}  // namespace vt
