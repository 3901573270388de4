// The label search of a large project: hits and misses over 20,000 labels
// sorted by their key's top byte, as computed gotos and label tests run it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/compiled_project.h"
#include "tools/project_writer.h"

namespace {

constexpr int LABEL_COUNT = 20000;

void LoadLabels() {
  vt::tools::ProjectDescription p;
  for (int i = 0; i < LABEL_COUNT; ++i)
    p.labels.push_back({"scene_" + std::to_string(i), static_cast<uint32_t>(i), 0, 0, 0, std::nullopt});
  const std::vector<uint8_t> bytes = vt::tools::BuildLabelFile(p);
  vt::LoadLabelTableFromBlock(vt::tools::CopyToBlock(bytes), static_cast<uint32_t>(bytes.size()));
}

void BM_FindLabelHit(benchmark::State& state) {
  LoadLabels();
  std::vector<std::string> names;
  for (int i = 0; i < 1024; ++i) names.push_back("scene_" + std::to_string(i * 19 % LABEL_COUNT));
  size_t n = 0;
  for (auto _ : state) {
    const std::string& name = names[n++ & 1023];
    benchmark::DoNotOptimize(vt::FindLabel(name.c_str(), static_cast<int32_t>(name.size())));
  }
  vt::ResetLabelTable();
}
BENCHMARK(BM_FindLabelHit);

// A miss scans from the start entry of its top byte to the end of the table.
void BM_FindLabelMiss(benchmark::State& state) {
  LoadLabels();
  std::vector<std::string> names;
  for (int i = 0; i < 1024; ++i) names.push_back("missing_" + std::to_string(i));
  size_t n = 0;
  for (auto _ : state) {
    const std::string& name = names[n++ & 1023];
    benchmark::DoNotOptimize(vt::FindLabel(name.c_str(), static_cast<int32_t>(name.size())));
  }
  vt::ResetLabelTable();
}
BENCHMARK(BM_FindLabelMiss);

}  // namespace

BENCHMARK_MAIN();
