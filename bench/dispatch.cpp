// The instruction loop of the scheduler: one task running a file of 1,000
// no-operation instructions and a jump back, for 10^6 instructions per pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"
#include "shell/tree_roots.h"

namespace {

constexpr int FILE_LENGTH = 1000;
constexpr int64_t INSTRUCTIONS_PER_PASS = 1000000;
int64_t g_left = 0;

// The jump back to the first instruction; stops the task when the pass's
// budget is used up.
int32_t JumpBack() {
  vt::g_currentTask->nextInstruction = 0;
  g_left -= FILE_LENGTH + 1;
  return g_left <= 0 ? 1 : 0;
}

void BM_InstructionLoop(benchmark::State& state) {
  vt::CreateTreeRoots();
  std::vector<vt::CommandHandler> own(FILE_LENGTH, vt::CmdNoOperation);
  own.push_back(JumpBack);
  std::vector<vt::CommandHandler> gate(own.size(), vt::PauseGate);
  vt::StepTable table{{gate.data(), own.data()}};
  vt::ObjectNode* node = vt::CreateNode(vt::g_taskRoot, "bench", 1000, 0);
  vt::TaskContext* ctx = vt::AttachTaskContext(node);
  ctx->stepTable = &table;
  ctx->instructionCount = static_cast<int32_t>(own.size());

  int64_t total = 0;
  for (auto _ : state) {
    g_left = INSTRUCTIONS_PER_PASS;
    ++vt::g_passStamp;
    vt::RunTasks(node->parent);
    total += INSTRUCTIONS_PER_PASS - g_left;
  }
  state.SetItemsProcessed(total);
  for (vt::ObjectNode* c = vt::g_taskRoot->firstChild; c != nullptr; c = c->nextSibling) {
    vt::FreeTaskContext(static_cast<vt::TaskContext*>(c->payload));
    c->payload = nullptr;
  }
  vt::ResetObjectTree();
  vt::ResetScheduler();
}
BENCHMARK(BM_InstructionLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
