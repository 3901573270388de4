// Variables made directly in the variable table, as a declaration makes
// them, for tests, fuzzing and benchmarks (before the declaration commands
// run scripts). The table must exist (CreateVariableTable); each call
// replaces the variable's elements.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt::tools {

// Dimension sizes (none for a single value); values fill the elements in
// order, the rest are 0, 0.0 or empty. False when the number is outside the
// table.
bool MakeIntegerVariable(int32_t number, const std::vector<int32_t>& sizes, const std::vector<int64_t>& values = {});
bool MakeDecimalVariable(int32_t number, const std::vector<int32_t>& sizes, const std::vector<double>& values = {});
bool MakeStringVariable(int32_t number, const std::vector<int32_t>& sizes, const std::vector<std::string>& values = {});

}  // namespace vt::tools
