/*
 * Loads the compiled project files into engine globals at start-up and frees them again.
 * LoadCompiledProject runs the loaders in a fixed order, stops at the first one that fails, and
 * ends by placing the main task at the start label. Each file loader reads its block through a
 * ByteReader. It checks each count against the bytes left before allocating, and on failure it
 * frees whatever it had built. The error texts keep their block, while the script index and script
 * list free theirs once read. ResetCompiledProject releases what the loaders made.
 */
#include "script/compiled_project.h"

#include <cstdlib>
#include <cstring>

#include "script/command_table.h"
#include "data/compiled_file.h"
#include "common/errors.h"
#include "script/flow_control.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/variables.h"

namespace vt {

uint32_t g_scriptIndexValue = 0;

namespace {

// An internal error: start-up order broken.

uint8_t* g_errorTextBlock = nullptr;
// Cleared error entries point here, so no entry is left holding a null text or a text from a freed
// block.
char g_emptyText[1] = {'\0'};

// The entries' texts come from the kept block, so once it is freed every entry is reset to the
// shared empty text and the count to 0.
void FreeErrorTexts() {
  std::free(g_errorTextBlock);
  g_errorTextBlock = nullptr;
  for (auto& e : g_errorTextTable) e = ErrorTextEntry{0, g_emptyText};
  g_errorTextCount = 0;
}

// The loaded scripts and their slot array are freed along with the list, so a reload starts with
// neither.
void FreeScriptList() {
  ScriptFileList& list = g_scriptFileList;
  if (list.names != nullptr)
    for (int32_t i = 0; i < list.count; ++i) std::free(list.names[i]);
  std::free(list.names);
  std::free(list.values);
  list = ScriptFileList{};
  FreeLoadedScripts();
  std::free(g_loadedScripts);
  g_loadedScripts = nullptr;
  g_loadedScriptCount = 0;
}

// Returns a malloc'd NUL-terminated copy, or null when out of memory; a length of 0 gives a
// one-byte empty text.
char* CopyText(const uint8_t* bytes, size_t length) {
  auto* text = static_cast<char*>(std::malloc(length + 1));
  if (text == nullptr) return nullptr;
  if (length != 0) std::memcpy(text, bytes, length);
  text[length] = '\0';
  return text;
}

bool ParseErrorTexts(ByteReader& in) {
  // The entry count sits at offset 8, and the entries start at offset 16.
  in.Seek(8);
  const int32_t count = in.I32();
  in.Seek(16);
  // An entry is at least a code and a terminator. The table holds 256
  // entries, and no more are allowed.
  if (in.failed || count < 0 || count > ERROR_TEXT_TABLE_SIZE || static_cast<size_t>(count) > in.Left() / 5)
    return false;
  // For example, with 100 bytes after offset 16, at most 20 entries pass the check above; a text
  // that runs past the block still fails here through in.failed.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t code = in.I32();
    const char* text = in.Text();
    if (in.failed) return false;
    g_errorTextTable[i] = ErrorTextEntry{code, const_cast<char*>(text)};
  }
  g_errorTextCount = count;
  return true;
}

// The result of a loader's walk over its block.
enum class Parse { OK, DAMAGED, REPORTED };

// The count sits at offset 8, and the records follow it at offset 12. DAMAGED leaves the report to
// the caller; REPORTED means an error has already been reported here.
Parse ParseScriptList(ByteReader& in) {
  in.Seek(8);
  const int32_t count = in.I32();
  // A record is at least 28 bytes: number, length, 16 bytes and the value.
  if (in.failed || count < 0 || static_cast<size_t>(count) > in.Left() / 28) return Parse::DAMAGED;
  // The slots are made first from the same count, so each file number in the list has a slot.
  if (AllocateScriptSlots(count) != 0) return Parse::REPORTED;
  ScriptFileList& list = g_scriptFileList;
  // At least one element is allocated, so a zero count still gives non-null arrays. Because calloc
  // zeroes the names, the check below can spot a number that is already used.
  list.names = static_cast<char**>(std::calloc(count > 0 ? count : 1, sizeof(char*)));
  list.values = static_cast<uint32_t*>(std::calloc(count > 0 ? count : 1, sizeof(uint32_t)));
  if (list.names == nullptr || list.values == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return Parse::REPORTED;
  }
  list.count = count;
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t number = in.U32();
    const uint32_t length = in.U32();
    const uint8_t* name = in.Bytes(length);
    in.Skip(16);
    const uint32_t value = in.U32();
    if (in.failed) return Parse::DAMAGED;
    // Every file number names one record: a number outside the list or given
    // twice would leave another file without a name (and leak the first).
    if (number >= static_cast<uint32_t>(count) || list.names[number] != nullptr) {
      ReportError(ERROR_SCRIPT_NUMBER, 1);
      return Parse::REPORTED;
    }
    list.names[number] = CopyText(name, length);
    if (list.names[number] == nullptr) {
      ReportError(ERROR_OUT_OF_MEMORY, 1);
      return Parse::REPORTED;
    }
    list.values[r] = value;
  }
  // F distinct numbers below F: every file has its name.
  return Parse::OK;
}

// Places the main task "SYSTEM" (made with the task tree) at the start
// label: the label's script file, loaded now, its instruction and depths.
int32_t PlaceSystemTask(int32_t startLabel) {
  // A missing task root, a missing node and a node without a context all end in the same report.
  ObjectNode* node = g_taskRoot != nullptr ? FindNodeByPath(g_taskRoot, "SYSTEM", 0) : nullptr;
  auto* ctx = node != nullptr ? static_cast<TaskContext*>(node->payload) : nullptr;
  if (ctx == nullptr) {
    // The task tree is made before the project is loaded.
    ReportError(ERROR_NO_MAIN_TASK, 1);
    return -1;
  }
  return EnterLabel(ctx, startLabel, LabelDepths::FROM_LABEL, 0, 0);
}

}  // namespace

int32_t LoadErrorTexts() {
  FreeErrorTexts();
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(ERROR_TEXTS_FILE, &size);
  if (block == nullptr) return -1;
  return LoadErrorTextsFromBlock(block, size);
}

int32_t LoadErrorTextsFromBlock(uint8_t* block, uint32_t size) {
  FreeErrorTexts();
  // The block is stored before parsing, so the FreeErrorTexts call on failure releases it as well.
  g_errorTextBlock = block;
  ByteReader in{block, size};
  if (!ParseErrorTexts(in)) {
    FreeErrorTexts();
    ReportDamagedFile(ERROR_TEXTS_FILE);
    return -1;
  }
  return 0;
}

int32_t LoadScriptIndex() {
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(SCRIPT_INDEX_FILE, &size);
  if (block == nullptr) return -1;
  return LoadScriptIndexFromBlock(block, size);
}

int32_t LoadScriptIndexFromBlock(uint8_t* block, uint32_t size) {
  ByteReader in{block, size};
  // The version is at offset 4, the variable count at 8 and the value at 12. The block is freed
  // right after these reads, because only these values are kept.
  in.Seek(4);
  const int32_t version = in.I32();
  const int32_t variableCount = in.I32();
  const uint32_t value = in.U32();
  std::free(block);
  if (in.failed) {
    ReportDamagedFile(SCRIPT_INDEX_FILE);
    return -1;
  }
  if (version != ENGINE_VERSION) {
    ReportError(ERROR_SCRIPT_INDEX_VERSION, 1);
    return -1;
  }
  if (variableCount < 0 || variableCount > MAX_VARIABLE_NUMBER) {
    ReportDamagedFile(SCRIPT_INDEX_FILE);
    return -1;
  }
  g_scriptIndexValue = value;
  if (!CreateVariableTable(variableCount)) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  return 0;
}

int32_t AllocateScriptSlots(int32_t count) {
  FreeLoadedScripts();
  std::free(g_loadedScripts);
  g_loadedScriptCount = 0;
  // A count of zero or less still allocates one slot, but the count is set to 0, so no slot is in
  // use.
  g_loadedScripts = static_cast<LoadedScript**>(std::calloc(count > 0 ? count : 1, sizeof(LoadedScript*)));
  if (g_loadedScripts == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  g_loadedScriptCount = count > 0 ? count : 0;
  return 0;
}

int32_t LoadScriptList() {
  FreeScriptList();
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(SCRIPT_LIST_FILE, &size);
  if (block == nullptr) return -1;
  return LoadScriptListFromBlock(block, size);
}

int32_t LoadScriptListFromBlock(uint8_t* block, uint32_t size) {
  FreeScriptList();
  ByteReader in{block, size};
  const Parse result = ParseScriptList(in);
  // The block is freed whatever the result. On failure the partial list is freed, and only DAMAGED
  // is reported here, since REPORTED errors were reported during the parse.
  std::free(block);
  if (result == Parse::OK) return 0;
  FreeScriptList();
  if (result == Parse::DAMAGED) ReportDamagedFile(SCRIPT_LIST_FILE);
  return -1;
}

int32_t LoadCompiledProject() {
  // Earlier loads are not undone when a later one fails; ResetCompiledProject frees them. The
  // label table must be loaded before the start label is looked up.
  if (LoadErrorTexts() != 0) return -1;
  if (LoadCommandDefinitions() != 0) return -1;
  if (LoadScriptIndex() != 0) return -1;
  if (LoadScriptList() != 0) return -1;
  if (LoadVariableDefinitions() != 0) return -1;
  if (CreateFileVariables(-1) != 0) return -1;
  if (LoadLabelTable() != 0) return -1;
  const int32_t start = FindLabel(SYSTEM_START_LABEL, static_cast<int32_t>(std::strlen(SYSTEM_START_LABEL)));
  if (start < 0) {
    ReportErrorFormat(ERROR_NO_SUCH_LABEL, 1, SYSTEM_START_LABEL);
    return -1;
  }
  if (PlaceSystemTask(start) != 0) return -1;
  return 0;
}

void ResetCompiledProject() {
  FreeErrorTexts();
  FreeScriptList();
  ResetVariableDefinitions();
  ResetLabelTable();
  ResetVariableTable();
  g_scriptIndexValue = 0;
}

}  // namespace vt
