#include "runtime/compiled_project.h"

#include <cstdlib>
#include <cstring>

#include "runtime/command_table.h"
#include "runtime/compiled_file.h"
#include "runtime/errors.h"
#include "runtime/script_file.h"
#include "runtime/script_list.h"
#include "runtime/variables.h"

namespace vt {

uint32_t g_scriptIndexValue = 0;

namespace {

uint8_t* g_errorTextBlock = nullptr;
char g_emptyText[1] = {'\0'};

void FreeErrorTexts() {
  std::free(g_errorTextBlock);
  g_errorTextBlock = nullptr;
  for (auto& e : g_errorTextTable) e = ErrorTextEntry{0, g_emptyText};
  g_errorTextCount = 0;
}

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

char* CopyText(const uint8_t* bytes, size_t length) {
  auto* text = static_cast<char*>(std::malloc(length + 1));
  if (text == nullptr) return nullptr;
  if (length != 0) std::memcpy(text, bytes, length);
  text[length] = '\0';
  return text;
}

bool ParseErrorTexts(ByteReader& in) {
  in.Seek(8);
  const int32_t count = in.I32();
  in.Seek(16);
  // An entry is at least a code and a terminator.
  if (in.failed || count < 0 || static_cast<size_t>(count) > in.Left() / 5) return false;
  // The table holds 256 entries; a longer list keeps its first 256.
  const int32_t kept = count < ERROR_TEXT_TABLE_SIZE ? count : ERROR_TEXT_TABLE_SIZE;
  for (int32_t i = 0; i < kept; ++i) {
    const int32_t code = in.I32();
    const char* text = in.Text();
    if (in.failed) return false;
    g_errorTextTable[i] = ErrorTextEntry{code, const_cast<char*>(text)};
  }
  g_errorTextCount = kept;
  return true;
}

// The result of a loader's walk over its block.
enum class Parse { Ok, Damaged, Reported };

Parse ParseScriptList(ByteReader& in) {
  in.Seek(8);
  const int32_t count = in.I32();
  // A record is at least 28 bytes: number, length, 16 bytes and the value.
  if (in.failed || count < 0 || static_cast<size_t>(count) > in.Left() / 28) return Parse::Damaged;
  if (AllocateScriptSlots(count) != 0) return Parse::Reported;
  ScriptFileList& list = g_scriptFileList;
  list.names = static_cast<char**>(std::calloc(count > 0 ? count : 1, sizeof(char*)));
  list.values = static_cast<uint32_t*>(std::calloc(count > 0 ? count : 1, sizeof(uint32_t)));
  if (list.names == nullptr || list.values == nullptr) {
    ReportError(100010, 1);
    return Parse::Reported;
  }
  list.count = count;
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t number = in.U32();
    const uint32_t length = in.U32();
    const uint8_t* name = in.Bytes(length);
    in.Skip(16);
    const uint32_t value = in.U32();
    if (in.failed) return Parse::Damaged;
    // Every file number names one record: a number outside the list or given
    // twice would leave another file without a name (and leak the first).
    if (number >= static_cast<uint32_t>(count) || list.names[number] != nullptr) {
      ReportError(901030, 1);
      return Parse::Reported;
    }
    list.names[number] = CopyText(name, length);
    if (list.names[number] == nullptr) {
      ReportError(100010, 1);
      return Parse::Reported;
    }
    list.values[r] = value;
  }
  // F distinct numbers below F: every file has its name.
  return Parse::Ok;
}

// Places the task "SYSTEM" at the start label: its context takes the label's
// script file, that file's pointers, the instruction index and the depths.
// SEAM: the task tree and the script file loader are not part of the engine
// yet. When they are, this finds the "SYSTEM" node under the task root,
// loads the label's script file (its failure fails the project load) and
// enters the label through the one helper that the jump commands share
// (file pointers with the instruction count and expression area size; a
// depth above 63 or an instruction index past the file is refused).
// Until then the project loads without a placed task.
int32_t PlaceSystemTask(const LabelRecord& start) {
  (void)start;
  return 0;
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
    ReportError(105000, 1);
    return -1;
  }
  if (variableCount < 0 || variableCount > MAX_VARIABLE_NUMBER) {
    ReportDamagedFile(SCRIPT_INDEX_FILE);
    return -1;
  }
  g_scriptIndexValue = value;
  if (!CreateVariableTable(variableCount)) {
    ReportError(100010, 1);
    return -1;
  }
  return 0;
}

int32_t AllocateScriptSlots(int32_t count) {
  FreeLoadedScripts();
  std::free(g_loadedScripts);
  g_loadedScriptCount = 0;
  g_loadedScripts = static_cast<LoadedScript**>(std::calloc(count > 0 ? count : 1, sizeof(LoadedScript*)));
  if (g_loadedScripts == nullptr) {
    ReportError(100010, 1);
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
  std::free(block);
  if (result == Parse::Ok) return 0;
  FreeScriptList();
  if (result == Parse::Damaged) ReportDamagedFile(SCRIPT_LIST_FILE);
  return -1;
}

int32_t LoadCompiledProject() {
  if (LoadErrorTexts() != 0) return -1;
  if (LoadCommandDefinitions() != 0) return -1;
  if (LoadScriptIndex() != 0) return -1;
  if (LoadScriptList() != 0) return -1;
  if (LoadVariableDefinitions() != 0) return -1;
  if (CreateFileVariables(-1) != 0) return -1;
  if (LoadLabelTable() != 0) return -1;
  const int32_t start = FindLabel(SYSTEM_START_LABEL, static_cast<int32_t>(std::strlen(SYSTEM_START_LABEL)));
  if (start < 0) {
    ReportErrorFormat(108180, 1, SYSTEM_START_LABEL);
    return -1;
  }
  if (PlaceSystemTask(g_labels[start]) != 0) return -1;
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
