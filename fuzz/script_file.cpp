// Loads one compiled script file from bytes, then touches every record the
// loader pointed at. Writes seeds from our script writer into an empty corpus
// folder named on the command line.
#include "runtime/script_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/command_table.h"
#include "runtime/compiled_project.h"
#include "runtime/errors.h"
#include "runtime/script_list.h"
#include "tools/script_writer.h"

namespace {

std::vector<uint8_t> Literal(const std::string& text) {
  std::vector<uint8_t> code{'M', static_cast<uint8_t>(text.size() + 2), 0, '"'};
  for (char c : text) code.push_back(static_cast<uint8_t>(c));
  code.push_back('"');
  return code;
}

vt::tools::ScriptArgument Arg(uint8_t id, uint8_t kind, std::vector<uint8_t> expression) {
  vt::tools::ScriptArgument a;
  a.id = id;
  a.kind = kind;
  a.expression = std::move(expression);
  return a;
}

void WriteSeeds(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error) || !fs::is_empty(folder, error)) return;
  vt::tools::ScriptWriter s;
  s.Label("SYSTEM_START");
  s.Add(15, {Arg(2, 1, {'B', 1, 0, 0})});
  s.Add(102, {Arg(0, 1, {'B', 1, 0, 1})});
  s.Add(44, {Arg(0, 3, Literal("SYSTEM_START")), Arg(1, 1, {'H', 3, 0, 0, 0xE8, 0x03})}, 1);
  s.Add(43, {Arg(0, 3, Literal("SYSTEM_START"))});
  s.Add(9);
  const std::vector<uint8_t> bytes = s.Build();
  std::ofstream out(fs::path(folder) / "seed0", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') WriteSeeds((*argv)[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::InstallCommandHandlers();
  if (vt::AllocateScriptSlots(1) != 0) return 0;
  auto* block = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(block, data, size);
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
