/*
 * Keeps one record per variable number and serves every element read, write and allocation through
 * it. Element access first passes ElementOwner, which checks the number against the table and the
 * index against the element count; only then do numbers below FIRST_USER_VARIABLE go to the
 * replaceable system-variable readers. Every allocation starts in Prepare, which frees the old
 * arrays and recomputes the count from the dimensions the caller has set. String elements keep a
 * per-element capacity, so a later write reuses the block when it fits. The table owns its
 * records, and each record owns its element arrays and texts.
 */
#include "script/variables.h"

#include <cstdlib>
#include <cstring>

#include "common/error_format.h"
#include "common/errors.h"
#include "common/sjis.h"
#include "script/int_math.h"
#include "script/system_variable_readers.h"

namespace vt {

// Created by CreateVariableTable and emptied by ResetVariableTable; VariableAt is the only lookup
// and checks the bounds.
VariableRecord** g_variableTable = nullptr;
int32_t g_variableCount = 0;

namespace {

// Without the wiring no floor computes system variables: they read 0, 0.0
// and the empty text.
int64_t NoSystemInteger(int32_t, int64_t) { return 0; }
double NoSystemDouble(int32_t, int64_t) { return 0.0; }
// Writes only the terminator, so the buffer needs just one byte.
int32_t NoSystemText(int32_t, char* buffer, int64_t) {
  buffer[0] = '\0';
  return 0;
}

}  // namespace

// These defaults stay in place until SetSystemVariableReaders installs real readers.
SystemVariableReaders g_systemVariableReaders = {NoSystemInteger, NoSystemDouble, NoSystemText};

namespace {

// The record when index (as a signed 32-bit value) is one of its elements.
inline VariableRecord* ElementOwner(int32_t variable, int64_t index) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr) return nullptr;
  // Only the low 32 bits count: index 0x100000005 becomes 5 and passes when the variable has six
  // or more elements; a value negative as 32 bits is refused.
  const int32_t e = static_cast<int32_t>(index);
  if (e < 0 || e >= v->elementCount) return nullptr;
  return v;
}

inline int32_t TypeMismatch() {
  ReportScriptError(ERROR_ELEMENT_TYPE, 1);
  return -1;
}

// Frees whatever arrays a half-finished allocation made and sets the count to 0, so no index
// reaches a partial array.
int32_t OutOfMemory(VariableRecord* v) {
  FreeVariableElements(v);
  ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
  return -1;
}

// The common start of every allocation: the type, the old elements freed,
// the new count. Null after a report.
VariableRecord* Prepare(int32_t variable, int8_t type) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr) {
    ReportError(ERROR_DEFINITION_OUTSIDE_TABLE, 1);
    return nullptr;
  }
  v->type = type;
  // Freeing must come before UpdateElementCount, because FreeVariableElements walks the old
  // element count to free each text.
  FreeVariableElements(v);
  // After a failure here the old elements are already gone and the count is 0.
  if (UpdateElementCount(variable) != 0) return nullptr;
  return v;
}

// A new array of count numbers: the first `kept` copied, the rest zero.
template <class T>
bool ResizeNumbers(T*& elements, int64_t kept, size_t count) {
  // The old array is freed only after the new one exists, so a failure leaves the elements as they
  // were. With kept 3 and count 5, entries 0..2 are copied and 3..4 become zero.
  T* fresh = static_cast<T*>(std::malloc(count * sizeof(T)));
  if (fresh == nullptr) return false;
  for (size_t i = 0; i < count; ++i)
    fresh[i] = static_cast<int64_t>(i) < kept && elements != nullptr ? elements[i] : T{};
  std::free(elements);
  elements = fresh;
  return true;
}

}  // namespace

// ---- Element services ------------------------------------------------------

int32_t WriteElementInt(int32_t variable, int64_t index, int64_t value) {
  VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return -1;
  const int32_t e = static_cast<int32_t>(index);
  if (v->type == VARIABLE_INTEGER) {
    // A null array takes no value, but the write still returns 0.
    if (v->intElements != nullptr) v->intElements[e] = value;
    return 0;
  }
  if (v->type == VARIABLE_DECIMAL) {
    if (v->decimalElements != nullptr) v->decimalElements[e] = static_cast<double>(value);
    return 0;
  }
  return TypeMismatch();
}

int32_t WriteElementDouble(int32_t variable, int64_t index, double value) {
  VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return -1;
  const int32_t e = static_cast<int32_t>(index);
  if (v->type == VARIABLE_INTEGER) {
    // Truncated toward zero: -2.7 is stored as -2.
    if (v->intElements != nullptr) v->intElements[e] = TruncToInt64(value);
    return 0;
  }
  if (v->type == VARIABLE_DECIMAL) {
    if (v->decimalElements != nullptr) v->decimalElements[e] = value;
    return 0;
  }
  return TypeMismatch();
}

int32_t WriteElementString(int32_t variable, int64_t index, const char* text) {
  // strlen needs a non-null text; the length is cut to 32 bits.
  return WriteElementCountedString(variable, index, text, static_cast<uint32_t>(std::strlen(text)));
}

int32_t WriteElementCountedString(int32_t variable, int64_t index, const char* bytes, uint32_t length) {
  VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return -1;
  if (v->type != VARIABLE_STRING) return TypeMismatch();
  // StoreStringElement makes no range or type test of its own, so the checks above are what let it
  // index the arrays.
  return StoreStringElement(variable, index, bytes, length);
}

int32_t StoreStringElement(int32_t variable, int64_t index, const char* bytes, uint32_t length) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr || v->stringElements == nullptr || v->stringCapacities == nullptr) return -1;
  const int32_t e = static_cast<int32_t>(index);
  // The cut keeps at most 0xFFFE bytes on a character boundary, so length + 1 (at most 0xFFFF)
  // fits the 16-bit capacity.
  length = static_cast<uint32_t>(CutAtCharacter(bytes, length, MAX_STRING_ELEMENT_LENGTH));
  // A capacity of 6 holds 5 bytes; storing 8 bytes needs 9, so a new block is made. A shorter text
  // reuses the block, and the capacity never shrinks.
  if (v->stringCapacities[e] < length + 1 || v->stringElements[e] == nullptr) {
    // The text may be a part of the element's own text: a new block, then
    // the copy, then the old block freed.
    char* grown = static_cast<char*>(std::malloc(length + 1));
    if (grown == nullptr) {
      ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
      return -1;
    }
    std::memcpy(grown, bytes, length);
    grown[length] = '\0';
    std::free(v->stringElements[e]);
    v->stringElements[e] = grown;
    v->stringCapacities[e] = static_cast<uint16_t>(length + 1);
    return 0;
  }
  // memmove, because the bytes may lie inside this element's own text.
  std::memmove(v->stringElements[e], bytes, length);
  v->stringElements[e][length] = '\0';
  return 0;
}

int64_t ReadElementInt(int32_t variable, int64_t index) {
  const VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return 0;
  // The range test comes first, so a system variable also needs an allocated element count; the
  // reader then receives the full 64-bit index.
  if (variable < FIRST_USER_VARIABLE) return SystemInteger(variable, index);
  const int32_t e = static_cast<int32_t>(index);
  if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) return v->intElements[e];
  if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) return TruncToInt64(v->decimalElements[e]);
  return 0;
}

double ReadElementDouble(int32_t variable, int64_t index) {
  const VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr) return 0.0;
  if (variable < FIRST_USER_VARIABLE) return SystemDouble(variable, index);
  const int32_t e = static_cast<int32_t>(index);
  if (v->type == VARIABLE_DECIMAL && v->decimalElements != nullptr) return v->decimalElements[e];
  if (v->type == VARIABLE_INTEGER && v->intElements != nullptr) return static_cast<double>(v->intElements[e]);
  return 0.0;
}

const char* ReadElementString(int32_t variable, int64_t index) {
  const VariableRecord* v = ElementOwner(variable, index);
  if (v == nullptr || v->type != VARIABLE_STRING || v->stringElements == nullptr) return nullptr;
  const int32_t e = static_cast<int32_t>(index);
  // The system text is written into the element itself, so the returned pointer follows the same
  // lifetime as user text. The static scratch is shared by every call.
  if (variable < FIRST_USER_VARIABLE) {
    // The system text is produced into the element, which then holds it.
    static char scratch[SYSTEM_TEXT_SIZE];
    SystemText(variable, scratch, index);
    // Forces a terminator in case the reader filled the whole buffer.
    scratch[SYSTEM_TEXT_SIZE - 1] = '\0';
    if (WriteElementString(variable, index, scratch) != 0) return nullptr;
  }
  return v->stringElements[e];
}

void SetSystemVariableReaders(const SystemVariableReaders& readers) {
  // A null entry falls back to its default, so the three readers are never null.
  g_systemVariableReaders.integer = readers.integer != nullptr ? readers.integer : NoSystemInteger;
  g_systemVariableReaders.decimal = readers.decimal != nullptr ? readers.decimal : NoSystemDouble;
  g_systemVariableReaders.text = readers.text != nullptr ? readers.text : NoSystemText;
}

// ---- Allocation services ---------------------------------------------------

int32_t UpdateElementCount(int32_t variable) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr) return -1;
  // The dimension count is clamped to 0..8; with 0 dimensions the loops do nothing and the count
  // stays 1.
  const int dimensions =
      v->dimensionCount < 0 ? 0 : (v->dimensionCount > MAX_DIMENSIONS ? MAX_DIMENSIONS : v->dimensionCount);
  // Every size must be positive on its own: two negative sizes must not
  // make a positive count.
  for (int k = 0; k < dimensions; ++k) {
    if (v->dimensionSizes[k] <= 0) {
      ReportScriptError(ERROR_NO_ELEMENTS, 1);
      return -1;
    }
  }
  // Each factor is below 2^31 and the product is checked after every step,
  // so it never overflows 64 bits.
  int64_t count = 1;
  for (int k = 0; k < dimensions; ++k) {
    // Sizes 2000, 2000, 2: after two steps the count is 4,000,000 and allowed; the third step
    // gives 8,000,000, which reports.
    count *= v->dimensionSizes[k];
    if (count > MAX_ELEMENT_COUNT) {
      ReportScriptErrorFormat(ERROR_TOO_MANY_ELEMENTS, 1, MAX_ELEMENT_COUNT);
      return -1;
    }
  }
  // Written only on success; a failure keeps the previous count, which Prepare has already set to
  // 0.
  v->elementCount = count;
  return 0;
}

int32_t AllocateIntegerVariable(int32_t variable, int64_t initial) {
  VariableRecord* v = Prepare(variable, VARIABLE_INTEGER);
  if (v == nullptr) return -1;
  const int64_t count = v->elementCount;
  // The count is at least 1 here, because UpdateElementCount refuses sizes of 0 or less.
  v->intElements = static_cast<int64_t*>(std::malloc(static_cast<size_t>(count) * sizeof(int64_t)));
  if (v->intElements == nullptr) return OutOfMemory(v);
  for (int64_t i = 0; i < count; ++i) v->intElements[i] = initial;
  return 0;
}

int32_t AllocateDecimalVariable(int32_t variable, double initial) {
  VariableRecord* v = Prepare(variable, VARIABLE_DECIMAL);
  if (v == nullptr) return -1;
  const int64_t count = v->elementCount;
  v->decimalElements = static_cast<double*>(std::malloc(static_cast<size_t>(count) * sizeof(double)));
  if (v->decimalElements == nullptr) return OutOfMemory(v);
  for (int64_t i = 0; i < count; ++i) v->decimalElements[i] = initial;
  return 0;
}

int32_t AllocateStringVariable(int32_t variable, const char* text, size_t length) {
  VariableRecord* v = Prepare(variable, VARIABLE_STRING);
  if (v == nullptr) return -1;
  // A null text makes every element the empty text.
  if (text == nullptr) length = 0;
  if (length > MAX_STRING_ELEMENT_LENGTH) length = CutAtCharacter(text, length, MAX_STRING_ELEMENT_LENGTH);
  const int64_t count = v->elementCount;
  // The arrays are zero-filled so that a failure part way frees only what
  // was made.
  v->stringElements = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
  v->stringCapacities = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint16_t)));
  if (v->stringElements == nullptr || v->stringCapacities == nullptr) return OutOfMemory(v);
  for (int64_t i = 0; i < count; ++i) {
    // Each element gets its own block of exactly length + 1 bytes, recorded as its capacity.
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return OutOfMemory(v);
    if (length != 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    v->stringElements[i] = copy;
    v->stringCapacities[i] = static_cast<uint16_t>(length + 1);
  }
  return 0;
}

int32_t ResizeArray(int32_t variable, int64_t n) {
  VariableRecord* v = VariableAt(variable);
  if (v == nullptr) return -1;
  // A variable of no known type, such as one never allocated, is left alone.
  if (v->type != VARIABLE_INTEGER && v->type != VARIABLE_DECIMAL && v->type != VARIABLE_STRING) return 0;
  if (v->dimensionCount != 1) return -1;
  // The new size is checked before anything is allocated.
  if (n > MAX_ELEMENT_COUNT) {
    ReportScriptErrorFormat(ERROR_TOO_MANY_ELEMENTS, 1, MAX_ELEMENT_COUNT);
    return -1;
  }
  if (n < 1) {
    ReportScriptError(ERROR_NO_ELEMENTS, 1);
    return -1;
  }
  const int64_t old = v->elementCount;
  // Old 5 and n 3 give kept 3, and elements 3..4 are freed further down; old 5 and n 8 give kept
  // 5, and 5..7 start empty.
  const int64_t kept = old < n ? old : n;
  const size_t count = static_cast<size_t>(n);
  if (v->type == VARIABLE_INTEGER || v->type == VARIABLE_DECIMAL) {
    const bool resized = v->type == VARIABLE_INTEGER ? ResizeNumbers(v->intElements, kept, count)
                                                     : ResizeNumbers(v->decimalElements, kept, count);
    if (!resized) {
      ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
      return -1;
    }
  } else {
    // The new arrays are built in full before the variable is touched, so a failure leaves it
    // unchanged.
    auto* texts = static_cast<char**>(std::calloc(count, sizeof(char*)));
    auto* capacities = static_cast<uint16_t*>(std::calloc(count, sizeof(uint16_t)));
    bool made = texts != nullptr && capacities != nullptr;
    for (int64_t i = kept; made && i < n; ++i) {
      texts[i] = static_cast<char*>(std::malloc(1));
      if (texts[i] == nullptr) {
        made = false;
        break;
      }
      texts[i][0] = '\0';
      capacities[i] = 1;
    }
    if (!made) {
      if (texts != nullptr)
        for (int64_t i = kept; i < n; ++i) std::free(texts[i]);
      std::free(texts);
      std::free(capacities);
      ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
      return -1;
    }
    if (v->stringElements != nullptr) {
      for (int64_t i = 0; i < kept; ++i) {
        // Kept texts are moved by pointer with their capacities, not copied.
        texts[i] = v->stringElements[i];
        capacities[i] = v->stringCapacities[i];
      }
      for (int64_t i = kept; i < old; ++i) std::free(v->stringElements[i]);
    }
    // Only the old arrays are freed here; the kept texts now belong to the new arrays.
    std::free(v->stringElements);
    std::free(v->stringCapacities);
    v->stringElements = texts;
    v->stringCapacities = capacities;
  }
  // With one dimension, UpdateElementCount then sets the count to n.
  v->dimensionSizes[0] = static_cast<int32_t>(n);
  return UpdateElementCount(variable);
}

// ---- The table -------------------------------------------------------------

void FreeVariableElements(VariableRecord* v) {
  // The texts are freed before elementCount is zeroed, because the loop needs the old count.
  if (v->stringElements != nullptr)
    for (int64_t i = 0; i < v->elementCount; ++i) std::free(v->stringElements[i]);
  std::free(v->stringElements);
  std::free(v->stringCapacities);
  std::free(v->intElements);
  std::free(v->decimalElements);
  v->stringElements = nullptr;
  v->stringCapacities = nullptr;
  v->intElements = nullptr;
  v->decimalElements = nullptr;
  v->elementCount = 0;
}

bool CreateVariableTable(int32_t count) {
  ResetVariableTable();
  if (count < 0) return false;
  // Numbers run from 0 to count inclusive, hence count + 1 records.
  const size_t records = static_cast<size_t>(count) + 1;
  g_variableTable = static_cast<VariableRecord**>(std::calloc(records, sizeof(VariableRecord*)));
  if (g_variableTable == nullptr) return false;
  // The count is set before the records are filled, so a failure part way lets ResetVariableTable
  // walk every slot, skipping those that calloc left null.
  g_variableCount = count;
  for (size_t i = 0; i < records; ++i) {
    g_variableTable[i] = static_cast<VariableRecord*>(std::calloc(1, sizeof(VariableRecord)));
    if (g_variableTable[i] == nullptr) {
      ResetVariableTable();
      return false;
    }
  }
  return true;
}

void ResetVariableTable() {
  if (g_variableTable != nullptr) {
    // The loop runs to g_variableCount inclusive, matching the count + 1 records.
    for (int64_t i = 0; i <= g_variableCount; ++i) {
      if (g_variableTable[i] == nullptr) continue;
      FreeVariableElements(g_variableTable[i]);
      std::free(g_variableTable[i]);
    }
  }
  std::free(g_variableTable);
  g_variableTable = nullptr;
  g_variableCount = 0;
}

}  // namespace vt
