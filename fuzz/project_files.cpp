// Feeds one file image to one parser of the compiled project: the first byte
// chooses the parser, the rest is the file. Writes seeds from our project
// writer into an empty corpus folder named on the command line.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "data/project_config.h"
#include "fuzz/fuzz_support.h"
#include "platform/core/backend.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "tools/project_writer.h"

namespace {

using Builder = std::vector<uint8_t> (*)(const vt::tools::ProjectDescription&);
// The order matters: WriteSeeds prefixes seed i with byte i, and the switch sends byte i to case i
// % 7, so each seed reaches the parser of the file its builder wrote.
const Builder BUILDERS[] = {
    vt::tools::BuildCommandDefinitionsFile,
    vt::tools::BuildScriptIndexFile,
    vt::tools::BuildScriptListFile,
    vt::tools::BuildConfigFile,
    vt::tools::BuildLabelFile,
    vt::tools::BuildVariableDefinitionsFile,
    vt::tools::BuildErrorTextsFile,
};
// Must match the 7 entries of BUILDERS; a larger count would read past the array in WriteSeeds.
constexpr int PARSER_COUNT = 7;

// Adds a second script, a label, three variable definitions and two error texts to the minimal
// project, giving each file kind entries to parse.
vt::tools::ProjectDescription SeedProject() {
  vt::tools::ProjectDescription p = vt::tools::MinimalProject();
  p.scripts.push_back({1, "script\\b.txt", 3});
  p.labels.push_back({"INTRO", 4, 1, 1, 0, std::nullopt});
  p.variables = {{1, 1, 0, 1000, 1, {2, 3}, 5, 0.0, {}},
                 {2, 2, 1, 1001, 2, {}, 0, 1.5, {}},
                 {3, 1, 0, 1002, 3, {4}, 0, 0.0, {'M', 2, 0, '"', '"'}}};
  p.errorTexts = {{100010, "memory"}, {108180, "label [%s]"}};
  return p;
}

void WriteSeeds(const std::string& folder) {
  const vt::tools::ProjectDescription project = SeedProject();
  for (int i = 0; i < PARSER_COUNT; ++i) {
    std::vector<uint8_t> bytes = BUILDERS[i](project);
    // For example, seed3 is the config file preceded by byte 3.
    bytes.insert(bytes.begin(), static_cast<uint8_t>(i));
    fuzz::WriteSeed(folder, "seed" + std::to_string(i), bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without the selector byte there is nothing to parse.
  if (size == 0) return 0;
  fuzz::ResetBetweenRuns();
  // The selector byte is not part of the file: an input of 10 bytes gives a 9-byte block.
  const uint32_t length = static_cast<uint32_t>(size - 1);
  uint8_t* block = vt::tools::CopyToBlock(data + 1, length);
  // Any byte value picks a parser, e.g. 9 % 7 = 2 selects the script list.
  switch (data[0] % PARSER_COUNT) {
    case 0:
      vt::LoadCommandDefinitionsFromBlock(block, length);
      // Reads the first argument name of every command slot after the load.
      for (int slot = 0; slot < vt::COMMAND_SLOT_COUNT; ++slot) (void)vt::ArgumentName(slot, 0);
      break;
    case 1:
      vt::LoadScriptIndexFromBlock(block, length);
      break;
    case 2:
      vt::LoadScriptListFromBlock(block, length);
      break;
    case 3:
      vt::LoadProjectConfigFromBlock(block, length);
      break;
    case 4:
      // Lookups run only after a successful load, and the second one uses the first loaded label's
      // own name.
      if (vt::LoadLabelTableFromBlock(block, length) == 0) {
        (void)vt::FindLabel("SYSTEM_START", 12);
        if (vt::g_labelCount > 0)
          (void)vt::FindLabel(vt::g_labels[0].name, static_cast<int32_t>(std::strlen(vt::g_labels[0].name)));
      }
      break;
    case 5: {
      // Definitions are walked again when variables are created.
      const uint8_t index[16] = {0, 0, 0, 0, 0xEE, 0x01, 0, 0, 0xE8, 0x03};
      // The fixed index is loaded before the definitions, so that creating variables afterwards
      // walks the definitions against it.
      uint8_t* indexBlock = vt::tools::CopyToBlock(index, sizeof index);
      vt::LoadScriptIndexFromBlock(indexBlock, sizeof index);
      if (vt::LoadVariableDefinitionsFromBlock(block, length) == 0) {
        // Called with -1 and with 1, so both arguments reach the definition walk.
        vt::CreateFileVariables(-1);
        vt::CreateFileVariables(1);
      }
      break;
    }
    // Also catches selector 6, the error texts file.
    default:
      vt::LoadErrorTextsFromBlock(block, length);
      break;
  }
  return 0;
}
