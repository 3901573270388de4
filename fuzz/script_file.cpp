// Loads one compiled script file from bytes, then touches every record the
// loader pointed at. Writes seeds from our script writer into an empty corpus
// folder named on the command line.
#include "runtime/script_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runtime/command_table.h"
#include "runtime/compiled_project.h"
#include "runtime/errors.h"
#include "runtime/script_list.h"
#include "tools/expression_builder.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace {

using vt::tools::OperandArgument;

std::vector<uint8_t> Literal(const std::string& text) { return vt::tools::ExpressionBuilder().Text(text).bytes(); }

void WriteSeeds(const std::string& folder) {
  vt::tools::ScriptWriter s;
  s.Label("SYSTEM_START");
  s.Add(15, {OperandArgument(2, 1, {'B', 1, 0, 0})});
  s.Add(102, {OperandArgument(0, 1, {'B', 1, 0, 1})});
  s.Add(44, {OperandArgument(0, 3, Literal("SYSTEM_START")), OperandArgument(1, 1, {'H', 3, 0, 0, 0xE8, 0x03})}, 1);
  s.Add(43, {OperandArgument(0, 3, Literal("SYSTEM_START"))});
  s.Add(9);
  fuzz::WriteSeed(folder, "seed0", s.Build());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::InstallCommandHandlers();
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
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
  }
  vt::ResetCompiledProject();
  vt::ResetErrorReporter();
  return 0;
}
