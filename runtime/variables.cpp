#include "runtime/variables.h"

#include <cstdlib>

namespace vt {

VariableRecord** g_variableTable = nullptr;
int32_t g_variableCount = 0;

namespace {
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

bool CreateVariableTable(int32_t count) {
  ResetVariableTable();
  if (count < 0) return false;
  const size_t records = static_cast<size_t>(count) + 1;
  g_variableTable = static_cast<VariableRecord**>(std::calloc(records, sizeof(VariableRecord*)));
  if (g_variableTable == nullptr) return false;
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
  if (g_variableTable != nullptr)
    for (int64_t i = 0; i <= g_variableCount; ++i) FreeRecord(g_variableTable[i]);
  std::free(g_variableTable);
  g_variableTable = nullptr;
  g_variableCount = 0;
}

}  // namespace vt
