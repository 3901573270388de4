// Loading a large compiled script file: 300,000 instructions (about 5 MB)
// with 5,000 jumps to constant labels out of 5,000, so the load runs the
// descrambling, the per-instruction tables and the label resolution.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"
#include "tools/script_writer.h"

namespace {

constexpr int INSTRUCTION_COUNT = 300000;
constexpr int JUMP_COUNT = 5000;

using vt::tools::Argument;
using vt::tools::ExpressionBuilder;

std::vector<uint8_t> BuildLargeScript(vt::tools::ProjectDescription* project) {
  vt::tools::ScriptWriter s;
  // step is 300000 / 5000 = 60, so instructions 0, 60, 120 and so on each get a label (scene_0 up
  // to scene_4999) and the other 295,000 are the assignment-style instruction 54.
  const int step = INSTRUCTION_COUNT / JUMP_COUNT;
  for (int i = 0; i < INSTRUCTION_COUNT; ++i) {
    if (i % step == 0) {
      const std::string label = "scene_" + std::to_string(i / step);
      s.Label(label);
      s.Add(43, {Argument(0, ExpressionBuilder().Text(label), 3)});
    } else {
      s.Add(54, {Argument(0, ExpressionBuilder().Var(1000)), Argument(1, ExpressionBuilder().Int32(1))});
    }
  }
  vt::tools::AddScript(*project, 0, "script\\main.txt", s);
  // AddScript stored the compiled bytes of script slot 0 here.
  return project->scriptFiles[0];
}

void BM_LoadScriptFile(benchmark::State& state) {
  vt::tools::ProjectDescription project;
  const std::vector<uint8_t> bytes = BuildLargeScript(&project);
  // The label file is loaded, the handlers installed and one script slot allocated once, before
  // timing, so each timed pass measures only LoadScriptFileFromBlock.
  const std::vector<uint8_t> labels = vt::tools::BuildLabelFile(project);
  vt::LoadLabelTableFromBlock(vt::tools::CopyToBlock(labels), static_cast<uint32_t>(labels.size()));
  vt::InstallCommandHandlers();
  vt::AllocateScriptSlots(1);
  for (auto _ : state) {
    // The previous pass's loaded script is freed and a fresh block copied while the timer is
    // paused, so each load starts from the bytes as built.
    state.PauseTiming();
    vt::FreeLoadedScripts();
    uint8_t* block = vt::tools::CopyToBlock(bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(vt::LoadScriptFileFromBlock(0, block, static_cast<uint32_t>(bytes.size())));
  }
  // Throughput counts the whole file once per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  vt::ResetCompiledProject();
}
BENCHMARK(BM_LoadScriptFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
