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

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <lua.hpp>
#include <string>

#include "common/globals.h"
#include "data/loader_tables.h"
#include "data/project_config.h"
#include "platform/core/backend.h"
#include "platform/files/files.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "shell/wiring/wiring.h"
#include "summary_reporter.h"
#include "tools/flow_writer.h"

// glibc's allocator under its own names: the counting entry points below
// take the place of malloc, calloc and realloc for the whole program.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<int64_t> g_allocations{0};
double g_interleavedRatio = 0.0;  // set by BM_LoopAgainstLua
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

// The compiled loop, loaded as the engine loads a project; Pass runs one
// scheduler pass and counts the allocations made in it.
class ScriptLoop {
 public:
  // The error, or null when the project is loaded and its first pass (which
  // makes the variables, frames and text buffers) ran.
  const char* Open() {
    namespace fs = std::filesystem;
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("vantir-bench-loop-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(folder_);
    if (!vt::tools::WriteProject(Project(), folder_.string())) return "project not written";
    fs::current_path(folder_);
    plat::ForgetFolderCache();
    plat::ResetHeadless();
    vt::WireEngine();
    vt::BuildLoaderTables();
    vt::CreateTreeRoots();
    if (vt::LoadProjectConfig() != 0 || vt::LoadCompiledProject() != 0) return "project not loaded";
    Pass();
    allocations_ = 0;
    return nullptr;
  }
  void Pass() {
    ++vt::g_passStamp;  // the one-frame wait is over in the next pass
    const int64_t before = g_allocations.load(std::memory_order_relaxed);
    vt::RunTasks(vt::g_taskRoot);
    allocations_ += g_allocations.load(std::memory_order_relaxed) - before;
  }
  int64_t allocations() const { return allocations_; }
  // The error the passes left, or null.
  const char* Check() const {
    if (vt::g_quitRequested.load() != 0) return "the script reported an error";
    if (vt::ReadElementInt(ACC, 0) == 0) return "the loop did not run";
    if (allocations_ != 0) return "the loop allocated";
    return nullptr;
  }
  ~ScriptLoop() {
    vt::ResetObjectTree();
    vt::ResetScheduler();
    vt::ResetCompiledProject();
    vt::ResetCommandTable();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
  int64_t allocations_ = 0;
};

// The reference: bench/script_loop.lua's pass in an embedded Lua 5.4 state.
class LuaLoop {
 public:
  LuaLoop() : L_(luaL_newstate()) { luaL_openlibs(L_); }
  ~LuaLoop() { lua_close(L_); }
  // The error, or null when the chunk is loaded and its first pass ran.
  const char* Open() {
    if (luaL_loadfile(L_, VANTIR_SCRIPT_LOOP_LUA) != LUA_OK || lua_pcall(L_, 0, 2, 0) != LUA_OK)
      return lua_tostring(L_, -1);
    // Stack: 1 the pass, 2 the check.
    Pass();
    return nullptr;
  }
  void Pass() {
    lua_pushvalue(L_, 1);
    lua_call(L_, 0, 0);
  }
  const char* Check() {
    lua_pushvalue(L_, 2);
    lua_call(L_, 0, 1);
    const bool ran = lua_toboolean(L_, -1) != 0;
    lua_pop(L_, 1);
    return ran ? nullptr : "the Lua loop did not run";
  }

 private:
  lua_State* L_;
};

void SetRates(benchmark::State& state, int64_t passes) {
  state.SetItemsProcessed(passes * ROUNDS * INSTRUCTIONS_PER_ROUND);
  state.counters["rounds/s"] = benchmark::Counter(static_cast<double>(passes * ROUNDS), benchmark::Counter::kIsRate);
}

void BM_ScriptLoop(benchmark::State& state) {
  ScriptLoop loop;
  if (const char* error = loop.Open()) {
    state.SkipWithError(error);
    return;
  }
  int64_t passes = 0;
  for (auto _ : state) {
    loop.Pass();
    ++passes;
  }
  SetRates(state, passes);
  state.counters["allocations"] = static_cast<double>(loop.allocations());
  if (const char* error = loop.Check()) state.SkipWithError(error);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLoop(benchmark::State& state) {
  LuaLoop lua;
  if (const char* error = lua.Open()) {
    state.SkipWithError(error);
    return;
  }
  int64_t passes = 0;
  for (auto _ : state) {
    lua.Pass();
    ++passes;
  }
  SetRates(state, passes);
  if (const char* error = lua.Check()) state.SkipWithError(error);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

// The processor time of this thread in seconds: a pass's own cost, which
// other processes on a shared machine do not add to as they add to the
// wall clock.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Both loops in turn, a pass of each per iteration, so that a change of the
// machine's load falls on both alike; the counter "ratio" is our best pass
// over Lua's best, in processor time.
void BM_LoopAgainstLua(benchmark::State& state) {
  ScriptLoop loop;
  LuaLoop lua;
  const char* error = loop.Open();
  if (error == nullptr) error = lua.Open();
  if (error != nullptr) {
    state.SkipWithError(error);
    return;
  }
  double oursBest = 1e30;
  double luaBest = 1e30;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    loop.Pass();
    const double t1 = ThreadSeconds();
    lua.Pass();
    const double t2 = ThreadSeconds();
    oursBest = std::min(oursBest, t1 - t0);
    luaBest = std::min(luaBest, t2 - t1);
  }
  state.counters["ours_ms"] = oursBest * 1e3;
  state.counters["lua_ms"] = luaBest * 1e3;
  state.counters["ratio"] = oursBest / luaBest;
  g_interleavedRatio = oursBest / luaBest;
  if (error = loop.Check(); error == nullptr) error = lua.Check();
  if (error != nullptr) state.SkipWithError(error);
}
BENCHMARK(BM_LoopAgainstLua)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double ratio = reporter.Ratio("BM_ScriptLoop", "BM_LuaLoop"); ratio > 0)
    std::printf("script loop against Lua 5.4: %.2f times Lua's time per round (medians, one after the other)\n", ratio);
  if (g_interleavedRatio > 0)
    std::printf(
        "script loop against Lua 5.4: %.2f times Lua's time per round (best passes, taken in turn, processor time)\n",
        g_interleavedRatio);
  vt::ResetEngine();
  benchmark::Shutdown();
  return 0;
}
