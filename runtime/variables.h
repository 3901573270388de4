// Script variables: one record per variable number, made empty when the
// project is loaded and filled from the variable definitions. Numbers 0..999
// are system variables, 1000 and above the script's own.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr int MAX_DIMENSIONS = 8;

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

// Makes the table of count + 1 zero-filled records. False when out of memory.
bool CreateVariableTable(int32_t count);
// Frees every record and its elements; the table is empty afterwards.
void ResetVariableTable();

}  // namespace vt
