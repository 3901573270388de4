/*
 * Global script-file list and loaded-script slots; ScriptFileName gives null for numbers outside
 * 0..count-1 or before a list exists.
 */
#include "script/script_list.h"

namespace vt {

ScriptFileList g_scriptFileList = {};
LoadedScript** g_loadedScripts = nullptr;
int32_t g_loadedScriptCount = 0;

const char* ScriptFileName(int32_t fileNumber) {
  if (g_scriptFileList.names == nullptr || fileNumber < 0 || fileNumber >= g_scriptFileList.count) return nullptr;
  return g_scriptFileList.names[fileNumber];
}

}  // namespace vt
