// The label table of the compiled project and the label search.
#include <cstdlib>
#include <cstring>

#include "common/hash.h"
#include "data/compiled_file.h"
#include "script/compiled_project.h"
#include "common/errors.h"

namespace vt {

// Heap array owned here: calloc'd by ParseLabels, each name malloc'd, all freed by
// ResetLabelTable.
LabelRecord* g_labels = nullptr;
int32_t g_labelCount = 0;
uint32_t g_labelStartIndex[256] = {};

namespace {

// Labels begin after 8 skipped bytes, the 4-byte count and 256 four-byte start indices: 12 + 1024
// = 1036.
constexpr size_t LABELS_OFFSET = 12 + 4 * 256;
// 1 length byte + 4 key + 4 instruction + 2 file + 1 + 1 depth bytes = 13.
constexpr size_t MIN_LABEL_SIZE = 13;  // an empty name and the fixed fields

enum class Parse { OK, DAMAGED, REPORTED };

Parse ParseLabels(ByteReader& in) {
  in.Seek(8);
  const int32_t count = in.I32();
  for (auto& e : g_labelStartIndex) e = in.U32();
  // Each record takes at least 13 bytes, so 130 bytes left allow at most 10 labels; a larger count
  // is damage and is refused before any allocation.
  if (in.failed || count < 0 || static_cast<size_t>(count) > in.Left() / MIN_LABEL_SIZE) return Parse::DAMAGED;
  g_labelStartIndex[0] = 0;
  // At least one record, so a count of 0 still gives a non-null block and is not taken for lack of
  // memory.
  g_labels = static_cast<LabelRecord*>(std::calloc(count > 0 ? count : 1, sizeof(LabelRecord)));
  if (g_labels == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return Parse::REPORTED;
  }
  // Set before the records are filled, so a failure part way lets ResetLabelTable free the names
  // read so far; unread names are null from calloc.
  g_labelCount = count;
  for (int32_t i = 0; i < count; ++i) {
    LabelRecord& label = g_labels[i];
    const uint8_t length = in.U8();
    const uint8_t* name = in.Bytes(length);
    label.key = in.U32();
    label.instruction = in.I32();
    label.scriptFile = in.U16();
    label.blockDepth = in.U8();
    label.loopDepth = in.U8();
    if (in.failed) return Parse::DAMAGED;
    label.name = static_cast<char*>(std::malloc(length + 1u));
    if (label.name == nullptr) {
      ReportError(ERROR_OUT_OF_MEMORY, 1);
      return Parse::REPORTED;
    }
    if (length != 0) std::memcpy(label.name, name, length);
    label.name[length] = '\0';
  }
  return Parse::OK;
}

}  // namespace

void ResetLabelTable() {
  for (int32_t i = 0; i < g_labelCount; ++i) std::free(g_labels[i].name);
  std::free(g_labels);
  g_labels = nullptr;
  g_labelCount = 0;
  for (auto& e : g_labelStartIndex) e = 0;
}

int32_t LoadLabelTable() {
  ResetLabelTable();
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(LABEL_TABLE_FILE, &size);
  if (block == nullptr) return -1;
  return LoadLabelTableFromBlock(block, size);
}

int32_t LoadLabelTableFromBlock(uint8_t* block, uint32_t size) {
  ResetLabelTable();
  ByteReader in{block, size};
  // A block too short for the header is damaged without being parsed.
  const Parse result = size < LABELS_OFFSET ? Parse::DAMAGED : ParseLabels(in);
  // Freed in every outcome; the labels keep their own name copies.
  std::free(block);
  if (result == Parse::OK) return 0;
  ResetLabelTable();
  if (result == Parse::DAMAGED) ReportDamagedFile(LABEL_TABLE_FILE);
  // -1 for a damaged file (reported here), 1 when memory ran out (reported by ParseLabels).
  return result == Parse::DAMAGED ? -1 : 1;
}

int32_t FindLabel(const char* name, int32_t length) {
  if (name == nullptr || length < 0) return -1;
  const uint32_t key = MurmurHash2(name, static_cast<size_t>(length), 0);
  const uint32_t first = g_labelStartIndex[key >> 24];
  // The scan goes on to the end of the table: labels whose key has another
  // top byte do not end it.
  for (uint32_t i = first; i < static_cast<uint32_t>(g_labelCount); ++i)
    if (g_labels[i].key == key && std::strcmp(g_labels[i].name, name) == 0) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace vt
