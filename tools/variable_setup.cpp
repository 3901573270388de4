/*
 * Fills numbered variable records with a type, dimensions and starting elements, looked up through
 * VariableAt. Prepare frees the record's old elements and sets type and sizes; each Make function
 * then allocates zeroed element storage for the element count and copies in the given values,
 * ignoring extras.
 */
#include "tools/variable_setup.h"

#include <cstdlib>
#include <cstring>

#include "script/variables.h"

namespace vt::tools {

namespace {

// Clears the record's elements and sets its type and dimensions; the
// element count, or -1 when the number is outside the table.
int64_t Prepare(int32_t number, int8_t type, const std::vector<int32_t>& sizes) {
  VariableRecord* v = VariableAt(number);
  // Fails before freeing anything, so a rejected call leaves the record as it was.
  if (v == nullptr || sizes.size() > MAX_DIMENSIONS) return -1;
  FreeVariableElements(v);
  v->type = type;
  v->dimensionCount = static_cast<int8_t>(sizes.size());
  // Unused dimensions are zeroed, so sizes {3, 4} leave {3, 4, 0, ...}.
  std::memset(v->dimensionSizes, 0, sizeof v->dimensionSizes);
  // The count is the product of the sizes; with no sizes it stays 1, a single element.
  int64_t count = 1;
  for (size_t k = 0; k < sizes.size(); ++k) {
    v->dimensionSizes[k] = sizes[k];
    count *= sizes[k];
  }
  v->elementCount = count;
  return count;
}

}  // namespace

bool MakeIntegerVariable(int32_t number, const std::vector<int32_t>& sizes, const std::vector<int64_t>& values) {
  const int64_t count = Prepare(number, VARIABLE_INTEGER, sizes);
  if (count < 0) return false;
  auto* e = static_cast<int64_t*>(std::calloc(static_cast<size_t>(count), sizeof(int64_t)));
  // Values past the count are dropped, and missing ones stay 0 from calloc.
  for (size_t i = 0; i < values.size() && static_cast<int64_t>(i) < count; ++i) e[i] = values[i];
  VariableAt(number)->intElements = e;
  return true;
}

bool MakeDecimalVariable(int32_t number, const std::vector<int32_t>& sizes, const std::vector<double>& values) {
  const int64_t count = Prepare(number, VARIABLE_DECIMAL, sizes);
  if (count < 0) return false;
  auto* e = static_cast<double*>(std::calloc(static_cast<size_t>(count), sizeof(double)));
  for (size_t i = 0; i < values.size() && static_cast<int64_t>(i) < count; ++i) e[i] = values[i];
  VariableAt(number)->decimalElements = e;
  return true;
}

bool MakeStringVariable(int32_t number, const std::vector<int32_t>& sizes, const std::vector<std::string>& values) {
  const int64_t count = Prepare(number, VARIABLE_STRING, sizes);
  if (count < 0) return false;
  VariableRecord* v = VariableAt(number);
  v->stringElements = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
  v->stringCapacities = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint16_t)));
  // Each element gets its own copy with its terminator; "abc" takes 4 bytes and capacity 4, and
  // elements without a value hold an empty string of capacity 1.
  for (int64_t i = 0; i < count; ++i) {
    const std::string text = static_cast<size_t>(i) < values.size() ? values[i] : std::string();
    v->stringElements[i] = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(v->stringElements[i], text.c_str(), text.size() + 1);
    v->stringCapacities[i] = static_cast<uint16_t>(text.size() + 1);
  }
  return true;
}

}  // namespace vt::tools
