// Pack files: the start-up index build of a large game (10 packs with
// 100,000 entries in all, 2 update packs replacing 5,000 of the names), the
// build of one pack whose 100,000 names all share one key, lookups by name, and entry reads bound by the checksum (a
// stored 16 MB entry), by the repair (the same entry with one damaged block) and by inflate (a 4 MB compressed entry,
// beside zlib's uncompress of the same stream); a summary prints the entry read's speed against zlib's.
#include "data/packs.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/summary_reporter.h"
#include "common/errors.h"
#include "tools/pack_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int PACKS = 10;
constexpr int UPDATE_NAMES = 2500;  // per update pack
constexpr int ENTRIES_PER_PACK = (100000 - 2 * UPDATE_NAMES) / PACKS;

std::string EntryName(int pack, int i) {
  char name[64];
  std::snprintf(name, sizeof name, "image\\scene%02d\\event_cg_%06d.png", pack, i);
  return name;
}

std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> out(size);
  uint32_t x = 99;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

std::vector<uint8_t> Text(size_t size) {
  static const char* const WORDS[] = {"the ", "pack ", "entry ", "image ", "sound ", "of ", "a ", "script\n"};
  std::vector<uint8_t> out;
  out.reserve(size);
  uint32_t x = 7;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    for (const char* w = WORDS[(x >> 16) & 7]; *w != '\0' && out.size() < size; ++w) out.push_back(*w);
  }
  return out;
}

// The game folder, written once and entered for the whole run.
class GameFolder {
 public:
  GameFolder() {
    for (int p = 0; p < PACKS; ++p) {
      vt::tools::PackDescription pack;
      for (int i = 0; i < ENTRIES_PER_PACK; ++i) {
        vt::tools::PackEntry e;
        e.name = EntryName(p, i);
        e.repairRecord = false;
        pack.entries.push_back(std::move(e));
      }
      vt::tools::WritePack(pack, "data" + std::to_string(p) + ".vpf");
    }
    for (int u = 0; u < 2; ++u) {
      vt::tools::PackDescription pack;
      for (int i = 0; i < UPDATE_NAMES; ++i) {
        vt::tools::PackEntry e;
        e.name = EntryName(u, i * 3 + u);
        e.repairRecord = false;
        pack.entries.push_back(std::move(e));
      }
      vt::tools::WritePack(pack, "update" + std::to_string(u + 1) + ".vpf");
    }
  }

 private:
  bench::EnteredTempFolder folder_{"vantir-bench-packs-"};
};

GameFolder& Game() {
  static GameFolder folder;
  return folder;
}

void BM_BuildPackIndex(benchmark::State& state) {
  Game();
  for (auto _ : state) {
    vt::ResetPackIndex();
    if (vt::BuildPackIndex() != 0 || vt::g_packEntryCount != 100000) state.SkipWithError("index build failed");
  }
  state.counters["entries"] = vt::g_packEntryCount;
}
BENCHMARK(BM_BuildPackIndex)->Unit(benchmark::kMillisecond);

// One pack of 100,000 entries with different names and one key, as a
// damaged or hostile pack may hold them: the duplicate check must not
// compare each entry with every earlier one of its key.
void BM_BuildPackIndexOneKey(benchmark::State& state) {
  Game();
  bench::EnteredTempFolder folder{"vantir-bench-packs-key-"};
  vt::tools::PackDescription pack;
  for (int i = 0; i < 100000; ++i) {
    vt::tools::PackEntry e;
    e.name = EntryName(0, i);
    e.repairRecord = false;
    e.damage.key = 0x5EED1234u;
    pack.entries.push_back(std::move(e));
  }
  vt::tools::WritePack(pack, "data.vpf");
  for (auto _ : state) {
    vt::ResetPackIndex();
    if (vt::BuildPackIndex() != 0 || vt::g_packEntryCount != 100000) state.SkipWithError("index build failed");
  }
  state.counters["entries"] = vt::g_packEntryCount;
}
BENCHMARK(BM_BuildPackIndexOneKey)->Unit(benchmark::kMillisecond);

// One iteration: 1,000,000 lookups, every second one of a name that is not
// in the index.
void BM_FindInPackIndex(benchmark::State& state) {
  Game();
  vt::ResetPackIndex();
  vt::BuildPackIndex();
  std::vector<std::string> names;
  for (int i = 0; i < 4096; ++i) {
    names.push_back(EntryName(i % PACKS, (i * 37) % ENTRIES_PER_PACK));
    names.push_back(EntryName(i % PACKS, ENTRIES_PER_PACK + i));
  }
  for (auto _ : state) {
    int found = 0;
    for (int n = 0; n < 1000000; ++n) {
      vt::ResourceLocation location;
      found += vt::FindInPackIndex(&location, names[n & 8191].c_str()) == vt::SOURCE_PACK;
    }
    if (found != 500000) state.SkipWithError("wrong hit count");
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_FindInPackIndex)->Unit(benchmark::kMillisecond);

// A pack of its own in a folder of its own, indexed.
void IndexSinglePack(const vt::tools::PackDescription& pack, const char* name) {
  const fs::path folder = fs::temp_directory_path() / ("vantir-bench-" + std::string(name));
  fs::create_directories(folder);
  vt::tools::WritePack(pack, (folder / "data.vpf").string());
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  vt::ResetPackIndex();
  vt::BuildPackIndex();
  fs::current_path(previous);
  vt::g_packPaths[0] = (folder / "data.vpf").string();
  vt::g_projectPacked = 1;
}

void ReadEntry(benchmark::State& state, const char* entry, size_t bytes) {
  for (auto _ : state) {
    vt::ResourceLocation location;
    if (vt::FindInPackIndex(&location, entry) != vt::SOURCE_PACK || vt::ReadPackEntry(&location, entry) != 0) {
      state.SkipWithError("read failed");
      break;
    }
    std::free(location.data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  std::error_code error;
  fs::remove_all(fs::path(vt::g_packPaths[0]).parent_path(), error);
}

// A pack of one entry.
vt::tools::PackDescription OneEntryPack(const char* name, std::vector<uint8_t> data, bool compress = false) {
  vt::tools::PackDescription pack;
  pack.entries.resize(1);
  pack.entries[0].name = name;
  pack.entries[0].data = std::move(data);
  pack.entries[0].compress = compress;
  return pack;
}

void BM_ReadStored16MB(benchmark::State& state) {
  IndexSinglePack(OneEntryPack("movie.dat", Noise(16u << 20)), "stored");
  ReadEntry(state, "movie.dat", 16u << 20);
}
BENCHMARK(BM_ReadStored16MB)->Unit(benchmark::kMillisecond);

void BM_ReadStored16MBRepaired(benchmark::State& state) {
  vt::tools::PackDescription pack = OneEntryPack("movie.dat", Noise(16u << 20));
  pack.entries[0].damage.flipStoredBytes = {8u << 20};
  IndexSinglePack(pack, "repaired");
  ReadEntry(state, "movie.dat", 16u << 20);
}
BENCHMARK(BM_ReadStored16MBRepaired)->Unit(benchmark::kMillisecond);

void BM_ReadCompressed4MB(benchmark::State& state) {
  IndexSinglePack(OneEntryPack("script.txt", Text(4u << 20), true), "compressed");
  ReadEntry(state, "script.txt", 4u << 20);
}
BENCHMARK(BM_ReadCompressed4MB)->Unit(benchmark::kMillisecond);

// zlib alone on the same stream, from memory into a ready block.
void BM_ZlibUncompress4MB(benchmark::State& state) {
  const std::vector<uint8_t> content = Text(4u << 20);
  uLongf room = compressBound(static_cast<uLong>(content.size()));
  std::vector<uint8_t> stream(room);
  compress2(stream.data(), &room, content.data(), static_cast<uLong>(content.size()), 6);
  stream.resize(room);
  std::vector<uint8_t> out(content.size());
  for (auto _ : state) {
    uLongf produced = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &produced, stream.data(), static_cast<uLong>(stream.size())) != Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}
BENCHMARK(BM_ZlibUncompress4MB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("BM_ReadCompressed4MB");
  const auto zlib = reporter.times.find("BM_ZlibUncompress4MB");
  if (ours != reporter.times.end() && zlib != reporter.times.end() && ours->second > 0)
    std::printf("\ncompressed 4 MB entry read, speed against zlib's uncompress of its stream: %.2fx\n",
                zlib->second / ours->second);
  benchmark::Shutdown();
  return 0;
}
