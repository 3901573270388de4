// The label table of the compiled project ("vtbin\vtl.vbn"): every label's
// name, script file, instruction and the block and loop depths at it, read
// at start-up, and the search of a label by name.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr const char* LABEL_TABLE_FILE = "vtbin\\vtl.vbn";

struct LabelRecord {
  char* name;    // heap, NUL-terminated
  uint32_t key;  // MurmurHash2 (seed 0) of the name, as stored
  int32_t instruction;
  uint16_t scriptFile;
  uint8_t blockDepth;
  uint8_t loopDepth;
};

extern LabelRecord* g_labels;  // g_labelCount records in file order
extern int32_t g_labelCount;
// Entry k: the index of the first label whose key has k as its top byte.
extern uint32_t g_labelStartIndex[256];

// Reads the label table. 0, or -1 after a report.
int32_t LoadLabelTable();
// The same from a block already read (malloc'd; freed here).
int32_t LoadLabelTableFromBlock(uint8_t* block, uint32_t size);
// The index of the label `name` (NUL-terminated, `length` bytes), or -1.
int32_t FindLabel(const char* name, int32_t length);

// Frees the labels: no label table.
void ResetLabelTable();

}  // namespace vt
