#include "script/commands/variable_commands.h"

#include <charconv>
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/sjis.h"
#include "data/resources.h"
#include "platform/desktop/dialogs.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/script_runtime.h"
#include "script/sjis_forms.h"
#include "script/variables.h"

namespace vt {

namespace {

// ---- Shared helpers ----------------------------------------------------------

// The operand bytes of an argument record of the current instruction; null
// when they do not lie in the file's expression area.
const uint8_t* OperandOf(const ArgumentEntry& a, uint32_t* length) {
  const TaskContext* task = g_currentTask;
  if (task == nullptr || task->exprArea == nullptr || uint64_t{a.operandOffset} + a.operandLength > task->exprAreaSize)
    return nullptr;
  *length = a.operandLength;
  return task->exprArea + a.operandOffset;
}

inline int32_t Fail(int32_t code) {
  ReportScriptError(code, 1);
  return -1;
}

inline int8_t TypeOf(int32_t variable) {
  const VariableRecord* v = VariableAt(variable);
  return v != nullptr ? v->type : 0;
}

inline bool IsNumberType(int8_t type) { return type == VARIABLE_INTEGER || type == VARIABLE_DECIMAL; }

inline bool Given(int id) { return GivenArgument(id) != nullptr; }

inline int64_t ValueOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? a->value : 0;
}

// An element named by a by-reference argument; variable -1 (no variable)
// when the argument is not given.
struct ElementRef {
  int32_t variable;
  int32_t element;
};

ElementRef RefOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? ElementRef{a->variable, a->element} : ElementRef{-1, 0};
}

// The element's text, or the empty text when it has none.
const char* TextOf(ElementRef r) {
  const char* t = ReadElementString(r.variable, r.element);
  return t != nullptr ? t : "";
}

// A message box without caption; the command then ends with -1.
int32_t Refuse(const char* utf8) {
  plat::MessageBox(0, SysText(utf8), "", plat::MB_OK);
  return -1;
}

// ---- Declarations ------------------------------------------------------------

// A declared size as the record holds it: sizes of 0 or less become 0 and
// sizes above the element limit the limit + 1, so that the element count
// reports them whatever their 64-bit value was.
inline int32_t DeclaredSize(int64_t size) {
  if (size <= 0) return 0;
  if (size > MAX_ELEMENT_COUNT) return static_cast<int32_t>(MAX_ELEMENT_COUNT + 1);
  return static_cast<int32_t>(size);
}

int32_t Declare(uint8_t slot, int8_t type) {
  if (EvaluateCommandArguments(slot) != 0) return -1;
  const CommandArguments& args = g_commandArguments;
  uint32_t length = 0;
  const uint8_t* target = args.argumentCount >= 1 ? OperandOf(args.entries[1], &length) : nullptr;
  if (target == nullptr) return Fail(ERROR_BAD_INSTRUCTION);

  // The operand names the variable and, as its index list, the sizes.
  g_evaluator.lastReference.variable = -1;
  g_evaluator.evalMode = EVAL_MODE_INTEGER;
  g_declarationMode = 1;
  const int32_t run = RunExpression(target, length);
  g_declarationMode = 0;
  if (run != 0) return -1;
  if (g_evaluator.indexDepth != 0) return Fail(ERROR_BAD_BYTECODE);
  const int32_t variable = g_evaluator.lastReference.variable;
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr) return Fail(ERROR_NO_SUCH_VARIABLE);
  const int32_t sizeCount = g_evaluator.indexCount;
  v->dimensionCount = static_cast<int8_t>(sizeCount);
  for (int k = 0; k < MAX_DIMENSIONS; ++k)
    v->dimensionSizes[k] = k < sizeCount ? DeclaredSize(g_evaluator.indexValues[k]) : 0;

  // The initial value: 0, 0.0 or the empty text without a second operand.
  uint32_t valueLength = 0;
  const uint8_t* value = nullptr;
  uint8_t kind = 0;
  if (args.argumentCount >= 2) {
    value = OperandOf(args.entries[2], &valueLength);
    if (value == nullptr) return Fail(ERROR_BAD_BYTECODE);
    kind = static_cast<uint8_t>(args.entries[2].expressionKind);
  }
  int32_t result = 0;
  if (type == VARIABLE_INTEGER) {
    result =
        AllocateIntegerVariable(variable, value != nullptr ? g_evaluatorTable[kind].integer(value, valueLength) : 0);
  } else if (type == VARIABLE_DECIMAL) {
    result =
        AllocateDecimalVariable(variable, value != nullptr ? g_evaluatorTable[kind].decimal(value, valueLength) : 0.0);
  } else {
    static char text[TEXT_BUFFER_SIZE];
    text[0] = '\0';
    if (value != nullptr) g_evaluatorTable[3].text(text, value, valueLength);
    result = AllocateStringVariable(variable, text, std::strlen(text));
  }
  return result == 0 ? 0 : -1;
}

// ---- Variable operation: single operations ---------------------------------

// Id 6: a number to its text, or a text to its number.
int32_t ConvertNumberText(ElementRef source, ElementRef destination) {
  const int8_t from = TypeOf(source.variable);
  const int8_t to = TypeOf(destination.variable);
  if ((IsNumberType(from) && IsNumberType(to)) || from == to) return Fail(ERROR_CONVERSION_OF_LIKE_TYPES);
  if (destination.variable < 0) return Fail(ERROR_ELEMENT_TYPE);
  char digits[400];
  if (from == VARIABLE_INTEGER) {
    const auto r = std::to_chars(digits, digits + sizeof digits - 1, ReadElementInt(source.variable, source.element));
    *r.ptr = '\0';
    WriteElementString(destination.variable, destination.element, digits);
  } else if (from == VARIABLE_DECIMAL) {
    FormatDecimalFixed(ReadElementDouble(source.variable, source.element), digits, sizeof digits);
    WriteElementString(destination.variable, destination.element, digits);
  } else if (from == VARIABLE_STRING) {
    const char* text = TextOf(source);
    int64_t integer = 0;
    double decimal = 0.0;
    switch (ParseNumberText(text, std::strlen(text), &integer, &decimal)) {
      case NumberText::INTEGER:
        WriteElementInt(destination.variable, destination.element, integer);
        break;
      case NumberText::DECIMAL:
        WriteElementDouble(destination.variable, destination.element, decimal);
        break;
      case NumberText::REFUSED:
        return -1;
      case NumberText::NOT_A_NUMBER:
        return Fail(ERROR_NOT_A_NUMBER);
    }
  }
  return 0;
}

// Ids 3 and 2: the characters [start, start + count) of the source text
// (1-based start, a two-byte character counting as one), kept (substring)
// or cut out (removal). The result goes to the destination when given,
// else back into the source.
int32_t CutCharacters(bool keep, ElementRef source, ElementRef destination, bool hasDestination) {
  if (TypeOf(source.variable) != VARIABLE_STRING || (hasDestination && TypeOf(destination.variable) != VARIABLE_STRING))
    return Fail(ERROR_NEEDS_STRING_VARIABLES);
  const int64_t start = ValueOf(4);
  const int64_t count = ValueOf(5);
  const char* text = TextOf(source);
  const char* first = text;
  for (int64_t k = 1; k < start; ++k) {
    if (*first == '\0') return Fail(keep ? ERROR_SUBSTRING_START : ERROR_REMOVAL_START);
    first = SjisNext(first);
  }
  const char* end = first;
  for (int64_t k = 0; k < count; ++k) {
    if (*end == '\0') return Fail(keep ? ERROR_SUBSTRING_LENGTH : ERROR_REMOVAL_LENGTH);
    end = SjisNext(end);
  }
  std::string result = keep ? std::string(first, end) : std::string(text, first) + end;
  const ElementRef target = hasDestination ? destination : source;
  WriteElementCountedString(target.variable, target.element, result.data(), static_cast<uint32_t>(result.size()));
  return 0;
}

// Ids 11, 12 and 7..10: the source text converted into the destination.
int32_t ConvertText(int id, ElementRef source, ElementRef destination) {
  if (TypeOf(source.variable) != VARIABLE_STRING || TypeOf(destination.variable) != VARIABLE_STRING)
    return Fail(ERROR_NEEDS_STRING_VARIABLES);
  const char* text = TextOf(source);
  if (id == 11 || id == 12) {
    char buffer[TEXT_BUFFER_SIZE];
    if (id == 11)
      ToFullWidth(text, buffer, sizeof buffer);
    else
      ToHalfWidth(text, buffer, sizeof buffer);
    WriteElementString(destination.variable, destination.element, buffer);
    return 0;
  }
  std::string copy(text);
  switch (id) {
    case 7:
      UpperCaseSjis(copy.data());
      break;
    case 8:
      UpperCaseCp932(copy.data());
      break;
    case 9:
      LowerCaseAscii(copy.data());
      break;
    default:
      LowerCaseCp932(copy.data());
      break;
  }
  WriteElementCountedString(destination.variable, destination.element, copy.data(), static_cast<uint32_t>(copy.size()));
  return 0;
}

// Id 13: a new size for a one-dimensional variable.
int32_t Resize(ElementRef source) {
  const VariableRecord* v = VariableAt(source.variable);
  if (v == nullptr || v->dimensionCount != 1)
    return Refuse("配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。");
  const ArgumentEntry* a = GivenArgument(13);
  const int64_t current = v->dimensionSizes[0];
  const int64_t size = ApplyAssignOperator(a->operatorNumber, current, a->value);
  if (size < 1) return Refuse("変更後の配列サイズが不正です。");
  if (size == current) return 0;
  return ResizeArray(source.variable, size) == 0 ? 0 : -1;
}

// The element at `index` of a one-dimensional variable cleared: 0, 0.0 or
// the empty text (keeping its buffer).
void ClearElement(VariableRecord* v, int64_t index) {
  if (v->type == VARIABLE_INTEGER) v->intElements[index] = 0;
  if (v->type == VARIABLE_DECIMAL) v->decimalElements[index] = 0.0;
  if (v->type == VARIABLE_STRING) v->stringElements[index][0] = '\0';
}

// Moves element `from` to `to` (texts by pointer).
void MoveElement(VariableRecord* v, int64_t from, int64_t to) {
  if (v->type == VARIABLE_INTEGER) v->intElements[to] = v->intElements[from];
  if (v->type == VARIABLE_DECIMAL) v->decimalElements[to] = v->decimalElements[from];
  if (v->type == VARIABLE_STRING) {
    v->stringElements[to] = v->stringElements[from];
    v->stringCapacities[to] = v->stringCapacities[from];
  }
}

// The variable of an insert or remove when its elements can be moved: one
// dimension and allocated elements of a known type.
VariableRecord* MovableVariable(VariableRecord* v) {
  if (v->elementCount < 1) return nullptr;
  switch (v->type) {
    case VARIABLE_INTEGER:
      return v->intElements != nullptr ? v : nullptr;
    case VARIABLE_DECIMAL:
      return v->decimalElements != nullptr ? v : nullptr;
    case VARIABLE_STRING:
      return v->stringElements != nullptr ? v : nullptr;
    default:
      return nullptr;
  }
}

// Ids 14 and 15: elements shift toward the end from the index (insert,
// the last one lost) or toward the index (remove, the last one cleared).
// The size stays; a negative index counts as 0, one beyond the end as the
// last element.
int32_t ShiftElements(bool insert, ElementRef source) {
  VariableRecord* v = VariableAt(source.variable);
  if (v == nullptr || v->dimensionCount != 1)
    return Refuse(insert ? "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"
                         : "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。");
  v = MovableVariable(v);
  if (v == nullptr) return 0;
  const int64_t last = v->elementCount - 1;
  int64_t index = ValueOf(insert ? 14 : 15);
  if (index < 0) index = 0;
  if (index > last) index = last;
  // The element that leaves the array keeps its text buffer for the one
  // that is cleared.
  char* freed = v->type == VARIABLE_STRING ? v->stringElements[insert ? last : index] : nullptr;
  const uint16_t freedCapacity = v->type == VARIABLE_STRING ? v->stringCapacities[insert ? last : index] : 0;
  const int64_t cleared = insert ? index : last;
  if (insert) {
    for (int64_t i = last; i > index; --i) MoveElement(v, i - 1, i);
  } else {
    for (int64_t i = index; i < last; ++i) MoveElement(v, i + 1, i);
  }
  if (freed != nullptr) {
    v->stringElements[cleared] = freed;
    v->stringCapacities[cleared] = freedCapacity;
  }
  ClearElement(v, cleared);
  return 0;
}

// Id 16: the start-up variables re-created; ids 17..20, 21..24 and 25..28
// select scopes 1..4 of the integer, decimal and string variables.
int32_t ResetSelected() {
  uint32_t masks[3] = {0, 0, 0};
  for (int type = 0; type < 3; ++type)
    for (int scope = 0; scope < 4; ++scope)
      if (Given(17 + type * 4 + scope)) masks[type] |= 1u << scope;
  return ResetVariables(-1, masks[0], masks[1], masks[2]) == 0 ? 0 : -1;
}

// ---- Variable query ------------------------------------------------------------

// The value of id 16 as a decimal: its operand evaluated again with the
// decimal entry of its kind, so that a fraction is not lost to the integer
// evaluation of the arguments.
double SearchedDecimal() {
  const ArgumentEntry* a = GivenArgument(16);
  if (a == nullptr) return 0.0;
  uint32_t length = 0;
  const uint8_t* operand = OperandOf(*a, &length);
  if (operand == nullptr) return static_cast<double>(a->value);
  return g_evaluatorTable[static_cast<uint8_t>(a->expressionKind)].decimal(operand, length);
}

// Id 14: the first element from the start index (id 18) below the first
// dimension size that equals the searched value; -1 when none does.
int64_t Search(ElementRef source) {
  const VariableRecord* v = VariableAt(source.variable);
  if (v == nullptr || (v->type != VARIABLE_INTEGER && v->type != VARIABLE_DECIMAL && v->type != VARIABLE_STRING))
    return 0;
  int64_t start = ValueOf(18);
  if (start < 0) start = 0;
  int64_t end = v->dimensionSizes[0];
  if (end > v->elementCount) end = v->elementCount;
  const int32_t n = source.variable;
  if (v->type == VARIABLE_INTEGER) {
    const int64_t wanted = ValueOf(15);
    for (int64_t i = start; i < end; ++i)
      if (ReadElementInt(n, i) == wanted) return i;
  } else if (v->type == VARIABLE_DECIMAL) {
    const double wanted = SearchedDecimal();
    for (int64_t i = start; i < end; ++i)
      if (ReadElementDouble(n, i) == wanted) return i;
  } else {
    const ArgumentEntry* a = GivenArgument(17);
    const char* wanted = a != nullptr && a->text != nullptr ? a->text : "";
    for (int64_t i = start; i < end; ++i) {
      const char* t = ReadElementString(n, i);
      if (t != nullptr && std::strcmp(t, wanted) == 0) return i;
    }
  }
  return -1;
}

}  // namespace

int32_t CmdDeclareInteger() { return Declare(SLOT_DECLARE_INTEGER, VARIABLE_INTEGER); }
int32_t CmdDeclareDecimal() { return Declare(SLOT_DECLARE_DECIMAL, VARIABLE_DECIMAL); }
int32_t CmdDeclareString() { return Declare(SLOT_DECLARE_STRING, VARIABLE_STRING); }

int32_t CmdVariableOperation() {
  if (EvaluateCommandArguments(SLOT_VARIABLE_OPERATION) != 0) return -1;
  const ElementRef source = RefOf(0);
  const ElementRef destination = RefOf(1);
  const bool hasDestination = Given(1);
  if (Given(6)) return ConvertNumberText(source, destination);
  if (Given(3)) return CutCharacters(true, source, destination, hasDestination);
  if (Given(2)) return CutCharacters(false, source, destination, hasDestination);
  // Every given operation of the list acts, in this order.
  static constexpr int LIST[] = {11, 12, 7, 8, 9, 10, 13, 14, 15, 16};
  for (const int id : LIST) {
    if (!Given(id)) continue;
    int32_t result = 0;
    if (id == 13)
      result = Resize(source);
    else if (id == 14 || id == 15)
      result = ShiftElements(id == 14, source);
    else if (id == 16)
      result = ResetSelected();
    else
      result = ConvertText(id, source, destination);
    if (result != 0) return -1;
  }
  return 0;
}

int32_t CmdVariableInfo() {
  if (EvaluateCommandArguments(SLOT_VARIABLE_INFO) != 0) return -1;
  const ElementRef source = RefOf(0);
  const ElementRef destination = RefOf(1);
  const VariableRecord* v = VariableAt(source.variable);
  const int8_t type = v != nullptr ? v->type : 0;
  int64_t result = 0;
  if (Given(2)) {
    result = type;
  } else if (Given(3)) {
    if (type != VARIABLE_STRING) return Fail(ERROR_NEEDS_STRING_VARIABLES);
    const char* text = TextOf(source);
    if (*text == '\0') {
      ReportScriptErrorFormat(ERROR_EMPTY_TEXT, 1, CommandName(SLOT_VARIABLE_INFO),
                              ArgumentName(SLOT_VARIABLE_INFO, 3));
      return -1;
    }
    result = IsLeadByte(*text) ? 2 : 1;
  } else if (Given(4)) {
    result = v != nullptr ? v->dimensionCount : 0;
  } else {
    int dimension = -1;
    for (int id = 5; id <= 12 && dimension < 0; ++id)
      if (Given(id)) dimension = id - 5;
    if (dimension >= 0) {
      result = v != nullptr ? v->dimensionSizes[dimension] : 0;
    } else if (Given(13)) {
      if (type != VARIABLE_STRING) return Fail(ERROR_NEEDS_STRING_VARIABLES);
      for (const char* p = TextOf(source); *p != '\0'; p = SjisNext(p)) ++result;
    } else if (Given(14)) {
      result = Search(source);
    } else {
      return 0;  // no query given
    }
  }
  WriteElementInt(destination.variable, destination.element, result);
  return 0;
}

}  // namespace vt
