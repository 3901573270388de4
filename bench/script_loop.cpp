// A compiled script loop run through the scheduler: a counted loop of
// assignments with integer and decimal arithmetic, variables, a system
// variable and an index list, compiled by our writer, loaded as the engine
// loads a project and run one scheduler pass per benchmark iteration. The
// same loop in Lua 5.4 (bench/script_loop.lua) runs in this program as the
// reference, one pass of as many rounds per iteration; the summary prints
// how many times longer our pass takes than Lua's.
//
// Every heap allocation of the process is counted while the passes run:
// once the text buffers exist, running the loop must not allocate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <lua.hpp>
#include <string>

#include "common/globals.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "runtime/command_table.h"
#include "runtime/compiled_project.h"
#include "runtime/loader_tables.h"
#include "runtime/object_tree.h"
#include "runtime/project_config.h"
#include "runtime/script_runtime.h"
#include "runtime/variables.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "summary_reporter.h"
#include "tools/flow_writer.h"

// glibc's allocator under its own names: the counting entry points below
// take the place of malloc, calloc and realloc for the whole program.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<int64_t> g_allocations{0};
}  // namespace

extern "C" void* malloc(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}

namespace {

using vt::tools::ExpressionBuilder;
using vt::tools::FlowWriter;

constexpr int64_t ROUNDS = 100000;  // loop rounds per pass
// Instructions per round: four assignments and the loop end.
constexpr int64_t INSTRUCTIONS_PER_ROUND = 5;

constexpr uint16_t SYS_LOOP_COUNTER = 48;
constexpr uint16_t I = 1000;    // integer
constexpr uint16_t ACC = 1001;  // integer
constexpr uint16_t ARR = 1002;  // integer [8]
constexpr uint16_t DEC = 1003;  // decimal

ExpressionBuilder X() { return ExpressionBuilder(); }

// for round = 1..ROUNDS:
//   acc += round * 3
//   arr[round % 8] = acc - i
//   dec += 0.5 * round
//   i = acc % 1000
vt::tools::ProjectDescription Project() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareInteger(X().Var(I));
  w.DeclareInteger(X().Var(ACC));
  w.DeclareInteger(X().Element(ARR, {X().Int(8)}));
  w.DeclareDecimal(X().Var(DEC));
  w.Label("RUN");
  w.Loop(X().Int(ROUNDS));
  w.Let(X().Var(ACC), X().Var(SYS_LOOP_COUNTER).Int(3).Op('*'), vt::tools::LET_ADD);
  w.Let(X().Element(ARR, {X().Var(SYS_LOOP_COUNTER).Int(8).Op('%')}), X().Var(ACC).Var(I).Op('-'));
  w.Let(X().Var(DEC), X().Double(0.5).Var(SYS_LOOP_COUNTER).Op('*'), vt::tools::LET_ADD, vt::KIND_DECIMAL);
  w.Let(X().Var(I), X().Var(ACC).Int(1000).Op('%'));
  w.EndLoop();
  w.WaitFrames(X().Int(1));
  w.Goto("RUN");

  vt::tools::ProjectDescription project = vt::tools::MinimalProject();
  project.variableCount = 1100;
  vt::tools::VariableDefinitionEntry counter;
  counter.number = SYS_LOOP_COUNTER;
  project.variables.push_back(counter);
  vt::tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

void BM_ScriptLoop(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path previous = fs::current_path();
  const fs::path folder =
      fs::temp_directory_path() / ("vantir-bench-loop-" + std::to_string(reinterpret_cast<uintptr_t>(&state)));
  fs::create_directories(folder);
  if (!vt::tools::WriteProject(Project(), folder.string())) {
    state.SkipWithError("project not written");
    return;
  }
  fs::current_path(folder);
  plat::ForgetFolderCache();
  plat::ResetHeadless();
  vt::BuildLoaderTables();
  vt::CreateTreeRoots();
  if (vt::LoadProjectConfig() != 0 || vt::LoadCompiledProject() != 0) {
    state.SkipWithError("project not loaded");
    fs::current_path(previous);
    fs::remove_all(folder);
    return;
  }
  // The first pass makes the variables, frames and text buffers.
  ++vt::g_passStamp;
  vt::RunTasks(vt::g_taskRoot);

  int64_t allocations = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    ++vt::g_passStamp;  // the one-frame wait is over in the next pass
    const int64_t before = g_allocations.load(std::memory_order_relaxed);
    vt::RunTasks(vt::g_taskRoot);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++passes;
  }
  state.SetItemsProcessed(passes * ROUNDS * INSTRUCTIONS_PER_ROUND);
  state.counters["rounds/s"] = benchmark::Counter(static_cast<double>(passes * ROUNDS), benchmark::Counter::kIsRate);
  state.counters["allocations"] = static_cast<double>(allocations);
  if (vt::g_quitRequested.load() != 0) state.SkipWithError("the script reported an error");
  if (vt::ReadElementInt(ACC, 0) == 0) state.SkipWithError("the loop did not run");
  if (allocations != 0) state.SkipWithError("the loop allocated");

  vt::ResetObjectTree();
  vt::ResetScheduler();
  vt::ResetCompiledProject();
  vt::ResetCommandTable();
  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

// The reference: bench/script_loop.lua's pass in an embedded Lua 5.4 state.
void BM_LuaLoop(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadfile(L, VANTIR_SCRIPT_LOOP_LUA) != LUA_OK || lua_pcall(L, 0, 2, 0) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  // Stack: 1 the pass, 2 the check.
  lua_pushvalue(L, 1);
  lua_call(L, 0, 0);  // the first pass, as ours makes its variables
  int64_t passes = 0;
  for (auto _ : state) {
    lua_pushvalue(L, 1);
    lua_call(L, 0, 0);
    ++passes;
  }
  lua_pushvalue(L, 2);
  lua_call(L, 0, 1);
  if (lua_toboolean(L, -1) == 0) state.SkipWithError("the Lua loop did not run");
  state.SetItemsProcessed(passes * ROUNDS * INSTRUCTIONS_PER_ROUND);
  state.counters["rounds/s"] = benchmark::Counter(static_cast<double>(passes * ROUNDS), benchmark::Counter::kIsRate);
  lua_close(L);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("BM_ScriptLoop");
  const auto lua = reporter.times.find("BM_LuaLoop");
  if (ours != reporter.times.end() && lua != reporter.times.end() && lua->second > 0)
    std::printf("script loop against Lua 5.4: %.2f times Lua's time per round\n", ours->second / lua->second);
  vt::ResetEngine();
  benchmark::Shutdown();
  return 0;
}
