// The compiled project's list of script files: the name of each file by its
// number (for error locations and task texts) and one value per record.
#pragma once
#include <cstdint>

namespace vt {

struct ScriptFileList {
  int32_t count;     // F
  char** names;      // F heap texts by file number (null where none)
  uint32_t* values;  // F values by record order
};

extern ScriptFileList g_scriptFileList;  // count 0 and null arrays until loaded

// The name of script file n, or null.
const char* ScriptFileName(int32_t fileNumber);

// The loaded script files by file number: g_loadedScriptCount slots (as many
// as the list has files), null until the file is loaded.
struct LoadedScript;
extern LoadedScript** g_loadedScripts;
extern int32_t g_loadedScriptCount;

}  // namespace vt
