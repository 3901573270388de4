/*
 * Keeps the global table of variable records and the element read and write services over it.
 * CreateVariableTable builds count + 1 zero-filled records, and ResetVariableTable frees each
 * record with its element arrays. Element services find their record through ElementOwner, which
 * refuses numbers outside the table and indexes outside the element count. Numeric writes convert
 * between integer and decimal elements, string writes end in StoreStringElement, and numbers below
 * FIRST_USER_VARIABLE are read through the system-variable readers.
 */
#include "runtime/variables.h"

#include <cstdlib>
#include <cstring>

#include "runtime/error_format.h"
#include "runtime/errors.h"
#include "runtime/int_math.h"
#include "runtime/system_variables.h"

namespace vt {

VariableRecord** g_variableTable = nullptr;
int32_t g_variableCount = 0;

namespace {
// Each string element is freed before the pointer arrays, with elementCount taken as the length of
// stringElements.
void FreeRecord(VariableRecord* v) {
  if (v == nullptr) return;
  if (v->stringElements != nullptr)
    for (int64_t i = 0; i < v->elementCount; ++i) std::free(v->stringElements[i]);
  std::free(v->stringElements);
  std::free(v->stringCapacities);
  std::free(v->intElements);
  std::free(v->decimalElements);
  std::free(v);
}
}  // namespace

namespace {

// The record when index (as a signed 32-bit value) is one of its elements.
VariableRecord* ElementOwner(int32_t variable, int64_t index) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr) return nullptr;
  // Only the low 32 bits count: index 0x100000002 becomes 2, and one with bit 31 set turns
  // negative and is refused.
  const int32_t e = static_cast<int32_t>(index);
  if (e < 0 || e >= v->elementCount) return nullptr;
  return v;
}

// A string capacity is 16 bits: longer texts are cut at a character.
constexpr uint32_t MAX_STRING_ELEMENT_LENGTH = 0xFFFE;

}  // namespace

int32_t WriteElementInt(int32_t variable, int64_t index, int64_t value) {
  VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return -1;
  const int32_t e = static_cast<int32_t>(index);
  // A variable of neither numeric type reports 101140, while a numeric variable without its array
  // is left as it is; both still return 0.
  if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) {
    v->intElements[e] = value;
  } else if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) {
    v->decimalElements[e] = static_cast<double>(value);
  } else if (v->type != VARIABLE_INTEGER && v->type != VARIABLE_DECIMAL) {
    ReportScriptError(101140, 1);
  }
  return 0;
}

int32_t WriteElementDouble(int32_t variable, int64_t index, double value) {
  VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return -1;
  const int32_t e = static_cast<int32_t>(index);
  if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) {
    v->intElements[e] = TruncToInt64(value);
  } else if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) {
    v->decimalElements[e] = value;
  } else if (v->type != VARIABLE_INTEGER && v->type != VARIABLE_DECIMAL) {
    ReportScriptError(101140, 1);
  }
  return 0;
}

int32_t WriteElementString(int32_t variable, int64_t index, const char* text) {
  return WriteElementCountedString(variable, index, text, static_cast<uint32_t>(std::strlen(text)));
}

int32_t WriteElementCountedString(int32_t variable, int64_t index, const char* bytes, uint32_t length) {
  VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return -1;
  if (v->type != VARIABLE_STRING) {
    ReportScriptError(101140, 1);
    return -1;
  }
  // StoreStringElement makes no range or type test, so it is reached only after both have passed
  // here.
  return StoreStringElement(variable, index, bytes, length);
}

int32_t StoreStringElement(int32_t variable, int64_t index, const char* bytes, uint32_t length) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr || v->stringElements == nullptr || v->stringCapacities == nullptr) return -1;
  const int32_t e = static_cast<int32_t>(index);
  // The cut to 0xFFFE keeps length + 1 within the 16-bit capacity.
  length = static_cast<uint32_t>(CutAtCharacter(bytes, length, MAX_STRING_ELEMENT_LENGTH));
  // An existing buffer is reused when it holds the text and terminator: capacity 10 takes a 9-byte
  // text, while a 10-byte text reallocates to 11.
  if (v->stringCapacities[e] < length + 1 || v->stringElements[e] == nullptr) {
    char* grown = static_cast<char*>(std::realloc(v->stringElements[e], length + 1));
    if (grown == nullptr) {
      ReportScriptError(100010, 1);
      return -1;
    }
    v->stringElements[e] = grown;
    v->stringCapacities[e] = static_cast<uint16_t>(length + 1);
  }
  // memmove lets the source overlap the element's own buffer.
  std::memmove(v->stringElements[e], bytes, length);
  v->stringElements[e][length] = '\0';
  return 0;
}

int64_t ReadElementInt(int32_t variable, int64_t index) {
  const VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return 0;
  // The system reader receives the whole 64-bit index, although only its low 32 bits were
  // range-tested.
  if (variable < FIRST_USER_VARIABLE) return ReadSystemInteger(variable, index);
  if (v->type != VARIABLE_INTEGER || v->intElements == nullptr) return 0;
  return v->intElements[static_cast<int32_t>(index)];
}

double ReadElementDouble(int32_t variable, int64_t index) {
  const VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return 0.0;
  if (variable < FIRST_USER_VARIABLE) return ReadSystemDouble(variable, index);
  if (v->type != VARIABLE_DECIMAL || v->decimalElements == nullptr) return 0.0;
  return v->decimalElements[static_cast<int32_t>(index)];
}

const char* ReadElementString(int32_t variable, int64_t index) {
  const VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr || v->type != VARIABLE_STRING || v->stringElements == nullptr) return nullptr;
  const int32_t e = static_cast<int32_t>(index);
  if (variable < FIRST_USER_VARIABLE) {
    // The system text is produced into the element, which then holds it.
    static char scratch[SYSTEM_TEXT_SIZE];
    ReadSystemString(variable, scratch, index);
    // Terminates the buffer whatever the reader left in it.
    scratch[SYSTEM_TEXT_SIZE - 1] = '\0';
    // Writing back makes the returned pointer the element's own text; a failed write gives null.
    if (WriteElementString(variable, index, scratch) != 0) return nullptr;
  }
  return v->stringElements[e];
}

bool CreateVariableTable(int32_t count) {
  // Any previous table is freed first, so a failed create leaves no table at all.
  ResetVariableTable();
  if (count < 0) return false;
  // One more record than count so numbers 0..count all index: count 999 gives 1000 records.
  const size_t records = static_cast<size_t>(count) + 1;
  g_variableTable = static_cast<VariableRecord**>(std::calloc(records, sizeof(VariableRecord*)));
  if (g_variableTable == nullptr) return false;
  g_variableCount = count;
  for (size_t i = 0; i < records; ++i) {
    g_variableTable[i] = static_cast<VariableRecord*>(std::calloc(1, sizeof(VariableRecord)));
    if (g_variableTable[i] == nullptr) {
      // g_variableCount is already set, so the reset walks every slot; slots not yet filled are
      // null from calloc and FreeRecord skips them.
      ResetVariableTable();
      return false;
    }
  }
  return true;
}

void ResetVariableTable() {
  if (g_variableTable != nullptr)
    for (int64_t i = 0; i <= g_variableCount; ++i) FreeRecord(g_variableTable[i]);
  std::free(g_variableTable);
  g_variableTable = nullptr;
  g_variableCount = 0;
}

}  // namespace vt
