// Script variables: one record per variable number, made empty when the
// project is loaded and filled from the variable definitions. Numbers 0..999
// are system variables, 1000 and above the script's own.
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

struct VariableRecord {
  uint8_t scope;          // 1..4, selects variables for resets and saves
  int8_t type;            // 0 until first allocated
  int8_t dimensionCount;  // 0..8; 0 is a single value
  int32_t dimensionSizes[MAX_DIMENSIONS];
  int64_t elementCount;
  int64_t* intElements;
  double* decimalElements;
  char** stringElements;
  uint16_t* stringCapacities;
};

// The variable table: g_variableCount + 1 records, numbers 0..g_variableCount.
extern VariableRecord** g_variableTable;
extern int32_t g_variableCount;

// The record of a variable number; null when the number is outside the
// table (or no table exists).
inline VariableRecord* VariableAt(int64_t number) {
  if (g_variableTable == nullptr || number < 0 || number > g_variableCount) return nullptr;
  return g_variableTable[number];
}

// Element services: every command returns its results through them. The
// index is taken as a signed 32-bit value (the upper half of a packed
// reference is ignored here) and tested against the element count: an index
// out of range writes nothing (result -1) and reads 0, 0.0 or null, without
// a report. Numbers below 1000 read through the system-variable readers,
// which receive the whole 64-bit index.
int32_t WriteElementInt(int32_t variable, int64_t index, int64_t value);
int32_t WriteElementDouble(int32_t variable, int64_t index, double value);
int32_t WriteElementString(int32_t variable, int64_t index, const char* text);
int32_t WriteElementCountedString(int32_t variable, int64_t index, const char* bytes, uint32_t length);
// Stores length bytes and a terminator into a string element, growing its
// text when the capacity is too small. No range or type test. 0, or -1
// after reporting a failed allocation.
int32_t StoreStringElement(int32_t variable, int64_t index, const char* bytes, uint32_t length);
int64_t ReadElementInt(int32_t variable, int64_t index);
double ReadElementDouble(int32_t variable, int64_t index);
// The element's text, owned by the variable and valid until the element is
// written again; null when out of range or not a string variable.
const char* ReadElementString(int32_t variable, int64_t index);

// Makes the table of count + 1 zero-filled records. False when out of memory.
bool CreateVariableTable(int32_t count);
// Frees every record and its elements; the table is empty afterwards.
void ResetVariableTable();

// The element count from the dimensions in use (1 without dimensions). A
// product above 4,000,000 reports 101100, one of 0 or less 101110 (both with
// the script location and the quit flag); -1 then, 0 on success.
int32_t UpdateElementCount(int32_t variable);

// Allocation of a variable's elements: the caller has set the dimension
// count and sizes. The type is set, the elements of the previous allocation
// (of any type) are freed, and every new element takes the initial value.
// 0, or -1 after a report (no memory: 100010 with the script location);
// after a failure the variable has no elements (count 0), so every index
// reads as out of range.
int32_t AllocateIntegerVariable(int32_t variable, int64_t initial);
int32_t AllocateDecimalVariable(int32_t variable, double initial);
// The initial text is `length` bytes (below 65535: capacities are 16-bit).
int32_t AllocateStringVariable(int32_t variable, const char* text, size_t length);

}  // namespace vt
