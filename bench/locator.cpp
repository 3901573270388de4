// Resource lookups against a game folder of 2,000 loose files in 20
// mixed-case folders: images that are not loose files (a packed game asks
// for every image as a loose file first, with five probed extensions), loose
// files whose case on disk differs from the asked name, and the resolver's
// miss on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "data/project_config.h"
#include "data/resources.h"
#include "platform/files/files.h"

namespace {

namespace fs = std::filesystem;

constexpr int FOLDERS = 20;
constexpr int FILES_PER_FOLDER = 100;

// Made once, entered, and removed at exit.
class GameFolder {
 public:
  GameFolder() {
    const fs::path& path = folder_.path();
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int f = 0; f < FOLDERS; ++f) {
      char folder[32];
      std::snprintf(folder, sizeof folder, "Image%02d", f);
      fs::create_directories(path / folder);
      for (int i = 0; i < FILES_PER_FOLDER; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "BG%04d.PNG", i);
        std::ofstream(path / folder / file) << "x";
      }
      fs::last_write_time(path / folder, past);  // settled: listings are not read again
    }
    fs::last_write_time(path, past);
    plat::ForgetFolderCache();
    for (int i = 0; i < 5; ++i) vt::g_projectConfig.imageProbeOrder[i] = i + 1;
  }

 private:
  bench::EnteredTempFolder folder_{"vantir-bench-"};
};

GameFolder& Folder() {
  static GameFolder folder;
  return folder;
}

std::vector<std::string> Names(const char* format) {
  std::vector<std::string> names;
  for (int i = 0; i < 1024; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i % FOLDERS, (i * 7) % FILES_PER_FOLDER);
    names.push_back(name);
  }
  return names;
}

void Locate(benchmark::State& state, const char* format, int expected) {
  Folder();
  const std::vector<std::string> names = Names(format);
  size_t n = 0;
  for (auto _ : state) {
    char name[vt::LOCATOR_NAME_SIZE];
    char found[vt::LOCATOR_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", names[n++ & 1023].c_str());
    vt::ResourceLocation location;
    if (vt::LocateResource(&location, found, name, 0) != expected) state.SkipWithError("unexpected result");
  }
  state.SetItemsProcessed(state.iterations());
}

// Five probed extensions, each a loose miss in an existing folder.
void BM_LocateImageNotLoose(benchmark::State& state) { Locate(state, "image%02d\\ev%04d", 1); }
BENCHMARK(BM_LocateImageNotLoose);

// The same where the folder does not exist either.
void BM_LocateImageNoFolder(benchmark::State& state) { Locate(state, "event%02d\\ev%04d", 1); }
BENCHMARK(BM_LocateImageNoFolder);

// Found on the first probe; the case on disk differs.
void BM_LocateLooseMixedCase(benchmark::State& state) { Locate(state, "Image%02d\\bg%04d", 0); }
BENCHMARK(BM_LocateLooseMixedCase);

void BM_StatMiss(benchmark::State& state) {
  Folder();
  const std::vector<std::string> names = Names("image%02d\\ev%04d.png");
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(plat::StatPath(names[n++ & 1023]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatMiss);

}  // namespace
BENCHMARK_MAIN();
