// Script variables: one record per variable number, made empty when the
// project is loaded and filled by the declarations and the variable
// definitions. Numbers 0..999 are system variables (their values are
// computed when read), 1000 and above the script's own.
//
// The store has three layers: the element services through which every
// command reads and writes single elements, the allocation services that
// replace a variable's element arrays, and the table itself.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr int MAX_DIMENSIONS = 8;
inline constexpr int64_t MAX_ELEMENT_COUNT = 4000000;

// Variable types.
inline constexpr int8_t VARIABLE_INTEGER = 1;
inline constexpr int8_t VARIABLE_DECIMAL = 2;
inline constexpr int8_t VARIABLE_STRING = 3;

// A string element holds at most this many bytes (its capacity is 16-bit);
// longer texts are cut at a character boundary.
inline constexpr uint32_t MAX_STRING_ELEMENT_LENGTH = 0xFFFE;

struct VariableRecord {
  uint8_t scope;          // 1..4, selects variables for resets and saves
  int8_t type;            // 0 until first allocated
  int8_t dimensionCount;  // 0..8; 0 is a single value
  int32_t dimensionSizes[MAX_DIMENSIONS];
  int64_t elementCount;  // the length of the element arrays
  int64_t* intElements;
  double* decimalElements;
  char** stringElements;
  uint16_t* stringCapacities;  // bytes allocated per text, at least its length + 1
};

// The variable table: g_variableCount + 1 records, numbers 0..g_variableCount.
extern VariableRecord** g_variableTable;
extern int32_t g_variableCount;

// The record of a variable number; null when the number is outside the
// table (or no table exists).
[[gnu::always_inline]] inline VariableRecord* VariableAt(int64_t number) {
  if (g_variableTable == nullptr || number < 0 || number > g_variableCount) return nullptr;
  return g_variableTable[number];
}

// ---- Element services ------------------------------------------------------
// The index is taken as a signed 32-bit value (the upper half of a packed
// reference is ignored here) and tested against the element count: an index
// out of range writes nothing (result -1) and reads 0, 0.0 or null, without
// a report. Numbers below 1000 read through the system-variable readers,
// which receive the whole 64-bit index.
//
// Writes: an integer into a decimal variable is converted, a decimal into an
// integer variable truncated toward zero (TruncToInt64); a number into a
// string variable or a text into a numeric one reports 101140 and gives -1.
int32_t WriteElementInt(int32_t variable, int64_t index, int64_t value);
int32_t WriteElementDouble(int32_t variable, int64_t index, double value);
int32_t WriteElementString(int32_t variable, int64_t index, const char* text);
int32_t WriteElementCountedString(int32_t variable, int64_t index, const char* bytes, uint32_t length);
// Stores length bytes and a terminator into a string element, growing its
// text when the capacity is too small (a capacity never shrinks). No range
// or type test: the caller has made them. 0, or -1 after reporting a failed
// allocation.
int32_t StoreStringElement(int32_t variable, int64_t index, const char* bytes, uint32_t length);
// Reads convert between the two number types; a string or unallocated
// variable reads as 0.
int64_t ReadElementInt(int32_t variable, int64_t index);
double ReadElementDouble(int32_t variable, int64_t index);
// The element's text, owned by the variable and valid until the element is
// written again; null when out of range or not a string variable.
const char* ReadElementString(int32_t variable, int64_t index);

// ---- Allocation services ---------------------------------------------------
// Each returns 0, or -1 after a report.

// The element count from the dimensions in use (1 without dimensions). A
// dimension of 0 or less reports 101110, a product above 4,000,000 reports
// 101100 (argument 4000000), both with the script location and the quit
// flag. The count is only set on success.
int32_t UpdateElementCount(int32_t variable);

// Allocation of a variable's elements: the caller has set the dimension
// count and sizes. The type is set, the elements of the previous allocation
// (of any type, all texts included) are freed, and every new element takes
// the initial value. No memory: 100010 with the script location. After a
// failure the variable has no elements (count 0), so every index reads as
// out of range until it is allocated again.
int32_t AllocateIntegerVariable(int32_t variable, int64_t initial);
int32_t AllocateDecimalVariable(int32_t variable, double initial);
// The initial text is `length` bytes (cut to MAX_STRING_ELEMENT_LENGTH).
int32_t AllocateStringVariable(int32_t variable, const char* text, size_t length);

// Resizes a one-dimensional variable to n elements: numbers keep their first
// min(old, n) values and new ones are 0; texts are moved, new elements are
// empty and dropped ones freed. n is checked before anything is allocated:
// above 4,000,000 reports 101100, below 1 reports 101110. A variable of no
// type is left alone (0); one that is not one-dimensional is refused (-1,
// no report). No memory: 100010, the variable unchanged.
int32_t ResizeArray(int32_t variable, int64_t n);

// ---- The table -------------------------------------------------------------

// Makes the table of count + 1 zero-filled records. False when out of memory.
bool CreateVariableTable(int32_t count);
// Frees every record and its elements; the table is empty afterwards.
void ResetVariableTable();
// Frees a record's element arrays (every text of a string variable) and
// sets its element count to 0; type and dimensions stay.
void FreeVariableElements(VariableRecord* v);

}  // namespace vt
