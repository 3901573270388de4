// Node lookups as every layer and sound command makes them: a hit on the
// last child and a miss in one folder of 10, 100 and 1,000 children, a path
// three folders deep, and path resolution against a current folder.
#include "script/object_tree.h"

#include <benchmark/benchmark.h>

#include <string>

#include "shell/tree_roots.h"

namespace {

// "W0/n0" .. "W0/n<count-1>" under the layer root's "W0" group.
void BuildFolder(int count) {
  vt::CreateTreeRoots();
  for (int i = 0; i < count; ++i) vt::CreateNode(vt::g_layerRoot, ("W0/n" + std::to_string(i)).c_str(), i, 0);
}

void BM_FindHitLast(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BuildFolder(count);
  const std::string path = "W0/n" + std::to_string(count - 1);
  for (auto _ : state) benchmark::DoNotOptimize(vt::FindNodeByPath(vt::g_layerRoot, path.c_str(), 0));
  vt::ResetObjectTree();
}
BENCHMARK(BM_FindHitLast)->Arg(10)->Arg(100)->Arg(1000);

void BM_FindMiss(benchmark::State& state) {
  BuildFolder(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vt::FindNodeByPath(vt::g_layerRoot, "W0/missing", 0));
  vt::ResetObjectTree();
}
BENCHMARK(BM_FindMiss)->Arg(10)->Arg(100)->Arg(1000);

// Three folders of 10 groups each, the wanted one last at every level.
void BM_FindDepth3(benchmark::State& state) {
  vt::CreateTreeRoots();
  std::string folder = "W0";
  for (int level = 0; level < 3; ++level) {
    for (int i = 0; i < 10; ++i) vt::CreateNode(vt::g_layerRoot, (folder + "/g" + std::to_string(i)).c_str(), i, 1);
    folder += "/g9";
  }
  vt::CreateNode(vt::g_layerRoot, (folder + "/leaf").c_str(), 0, 0);
  const std::string path = folder + "/leaf";
  for (auto _ : state) benchmark::DoNotOptimize(vt::FindNodeByPath(vt::g_layerRoot, path.c_str(), 0));
  vt::ResetObjectTree();
}
BENCHMARK(BM_FindDepth3);

void BM_ResolvePath(benchmark::State& state) {
  const char* paths[] = {"layer_name", "sub/../layer_name/", ":W0/menu/button"};
  const char* path = paths[state.range(0)];
  char out[vt::PATH_BUFFER_SIZE];
  for (auto _ : state) {
    benchmark::DoNotOptimize(vt::ResolvePath(out, path, "W0/scene", 0));
    benchmark::ClobberMemory();
  }
  state.SetLabel(path);
}
BENCHMARK(BM_ResolvePath)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
