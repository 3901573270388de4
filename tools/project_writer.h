// Our writer of a compiled project: every file of the "vtbin" folder except
// the compiled script files (command definitions, script index, script
// list, configuration, labels, variable definitions and error texts),
// written into a folder or kept in memory as a map of name -> bytes. Damage
// switches make it write truncated or inconsistent files for tests.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "script/command_table.h"     // COMMAND_DEFINITIONS_FILE
#include "script/compiled_project.h"  // the other file names
#include "data/project_config.h"    // PROJECT_CONFIG_FILE
#include "tools/command_catalog.h"

namespace vt::tools {

// File name (as the runtime asks for it, e.g. "vtbin\\vtc.vbn") -> bytes.
using ProjectFiles = std::map<std::string, std::vector<uint8_t>>;

struct ProjectSettings {
  int32_t screenWidth = 640;  // 0 x 0: the desktop size
  int32_t screenHeight = 480;
  int32_t mainWindowVisible = 1;
  std::array<uint8_t, 8> imageProbeOrder{1, 2, 3, 4, 5};  // 1 png, 2 bmp, 3 jpg, 4 gif, 5 psb
  std::array<uint8_t, 4> soundProbeOrder{1, 2};           // 1 ogg, 2 wav
  int32_t framesOnOwnThread = 0;
  int32_t developmentMode = 0;
  int32_t soundEnabled = 1;
  int32_t resizable = 0;
  int32_t mainWindowMode = 0;
  std::string caption = "vantir";  // CP932 bytes
};

struct ScriptFileEntry {
  uint32_t number = 0;
  std::string name;  // CP932, e.g. "script\\main.txt"
  uint32_t value = 0;
};

struct LabelEntry {
  std::string name;  // CP932
  uint32_t instruction = 0;
  uint16_t scriptFile = 0;
  uint8_t blockDepth = 0;
  uint8_t loopDepth = 0;
  std::optional<uint32_t> key;  // written instead of the name's hash (to force collisions)
};

struct VariableDefinitionEntry {
  uint8_t definitionClass = 1;  // 1 and 3 start-up, 2 with its script file
  uint8_t scope = 1;
  uint16_t scriptFile = 0;
  uint16_t number = 1000;
  uint8_t type = 1;             // 1 integer, 2 decimal, 3 string
  std::vector<uint32_t> sizes;  // one per dimension; none for a single value
  int64_t intValue = 0;
  double decimalValue = 0.0;
  std::vector<uint8_t> stringExpression;  // string expression bytecode
};

struct ErrorTextDefinition {
  uint32_t code = 0;
  std::string text;  // CP932
};

// Switches that damage what the writer writes.
struct ProjectDamage {
  std::map<std::string, size_t> truncate;  // keep only the first n bytes of a file
  std::optional<int32_t> engineVersion;    // written instead of 494
  std::optional<int32_t> commandCount;     // counts written instead of the real ones
  std::optional<int32_t> scriptCount;
  std::optional<int32_t> labelCount;
  std::optional<uint16_t> variableDefinitionCount;
  std::optional<int32_t> errorTextCount;
  bool labelTableCutShort = false;  // the label file ends inside its last label
};

struct ProjectDescription {
  std::vector<CommandDefinition> commands = CommandCatalog();
  std::vector<std::string> fileErrorTexts;  // 37 texts; empty: our default texts
  std::array<uint8_t, 256> keyCodeMap{};    // entry k: key-state index of script key k
  int32_t variableCount = 1000;             // the highest variable number
  uint32_t scriptIndexValue = 0;
  std::vector<ScriptFileEntry> scripts;
  ProjectSettings settings;
  std::vector<LabelEntry> labels;
  bool keepLabelOrder = false;  // false: sorted by the key's top byte, as the runtime expects
  std::optional<std::array<uint32_t, 256>> labelStartIndex;  // written instead of the computed one
  std::vector<VariableDefinitionEntry> variables;
  std::vector<ErrorTextDefinition> errorTexts;
  // Compiled script files by file number (see tools/script_writer.h).
  std::map<uint32_t, std::vector<uint8_t>> scriptFiles;
  ProjectDamage damage;
};

// One script "script\\main.txt" (file 0) of one instruction that does
// nothing, with the label "SYSTEM_START" there; identity key map.
ProjectDescription MinimalProject();

// The labels in the order the label file holds them (the index of a label
// there is its label index).
std::vector<LabelEntry> LabelsInFileOrder(const ProjectDescription& project);
// The key the label file stores for a label.
uint32_t LabelKey(const LabelEntry& label);

std::vector<uint8_t> BuildCommandDefinitionsFile(const ProjectDescription& project);
std::vector<uint8_t> BuildScriptIndexFile(const ProjectDescription& project);
std::vector<uint8_t> BuildScriptListFile(const ProjectDescription& project);
std::vector<uint8_t> BuildConfigFile(const ProjectDescription& project);
std::vector<uint8_t> BuildLabelFile(const ProjectDescription& project);
std::vector<uint8_t> BuildVariableDefinitionsFile(const ProjectDescription& project);
std::vector<uint8_t> BuildErrorTextsFile(const ProjectDescription& project);

// All seven files and the script files, with the truncations of the damage
// switches applied.
ProjectFiles BuildProjectFiles(const ProjectDescription& project);

// Writes each file under folder, turning the name's '\' into folders
// ("vtbin\\vtc.vbn" -> folder/vtbin/vtc.vbn). False when a file could not be
// written.
bool WriteProjectFiles(const ProjectFiles& files, const std::string& folder);
bool WriteProject(const ProjectDescription& project, const std::string& folder);

// A malloc'd copy of a file image (one byte for none), as the loaders' block
// entry points take it: they own the block from then on.
uint8_t* CopyToBlock(const uint8_t* data, size_t size);
inline uint8_t* CopyToBlock(const std::vector<uint8_t>& bytes) { return CopyToBlock(bytes.data(), bytes.size()); }

}  // namespace vt::tools
