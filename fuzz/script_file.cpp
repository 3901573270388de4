// Loads one compiled script file from bytes, then touches every record the
// loader pointed at. Writes seeds from our script writer into an empty corpus
// folder named on the command line.
#include "script/script_file.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/errors.h"
#include "fuzz/fuzz_support.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/script_list.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace {

using vt::tools::Argument;

vt::tools::ExpressionBuilder X() { return vt::tools::ExpressionBuilder(); }

void WriteSeeds(const std::string& folder) {
  vt::tools::ScriptWriter s;
  s.Label("SYSTEM_START");
  s.Add(15, {Argument(2, X().Int(0))});
  s.Add(102, {Argument(0, X().Int(1))});
  s.Add(44, {Argument(0, X().Text("SYSTEM_START"), 3), Argument(1, X().Var(1000))}, 1);
  s.Add(43, {Argument(0, X().Text("SYSTEM_START"), 3)});
  s.Add(9);
  fuzz::WriteSeed(folder, "seed0", s.Build());
}

// The command definitions of our catalog: a file may use only commands they
// define.
const std::vector<uint8_t>& CommandDefinitions() {
  static const std::vector<uint8_t> bytes = vt::tools::BuildCommandDefinitionsFile(vt::tools::MinimalProject());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetBetweenRuns();
  const std::vector<uint8_t>& commands = CommandDefinitions();
  vt::LoadCommandDefinitionsFromBlock(vt::tools::CopyToBlock(commands), static_cast<uint32_t>(commands.size()));
  if (vt::AllocateScriptSlots(1) != 0) return 0;
  uint8_t* block = vt::tools::CopyToBlock(data, size);
  if (vt::LoadScriptFileFromBlock(0, block, static_cast<uint32_t>(size)) == 1) {
    const vt::LoadedScript* s = vt::g_loadedScripts[0];
    uint32_t sum = 0;
    for (int32_t i = 0; i < s->instructionCount; ++i) {
      const uint8_t* record = s->argRecords[i];
      for (size_t k = 0; k < vt::ARGUMENT_RECORD_SIZE * s->argCounts[i]; ++k) sum += record[k];
      sum += static_cast<uint32_t>(s->lineTable[i]) + s->flagBytes[i];
    }
    if (s->exprAreaSize != 0) sum += s->exprArea[s->exprAreaSize - 1];
    // Stored where the compiler must keep it, so that the reads stay; a test
    // on the sum would be a crash the input can reach.
    volatile uint32_t sink = sum;
    (void)sink;
  }
  return 0;
}
