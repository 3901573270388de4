// Save data: saving and loading a group of 10,000 integer variables, a
// group of 1,000 strings of about 100 bytes and one 1920 x 1080 layer of a
// photo-like picture, to a new file, over an existing one and to a memory
// slot, beside plain zlib (compress2 at level 1 and uncompress) of the same
// raw bytes, item by item as the format stores them. Files lie on a memory
// file system where there is one; one row flushes a new file to the disk.
// A summary prints the speed of each save and load against zlib's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/summary_reporter.h"
#include "common/errors.h"
#include "layers/layer_record.h"
#include "layers/save_layers.h"
#include "save/commands/load_data.h"
#include "save/commands/save_command.h"
#include "save/memory_slots.h"
#include "save/save_data.h"
#include "save/save_files.h"
#include "save/save_items.h"
#include "script/object_tree.h"
#include "script/variables.h"
#include "shell/tree_roots.h"
#include "shell/wiring/wiring.h"
#include "tools/variable_setup.h"

namespace {

namespace fs = std::filesystem;

// Integers take indices 1000 to 10999 and strings 11000 to 11999; the table made in Engine holds
// 12010 entries to cover them.
constexpr int32_t INTEGERS = 10000;
constexpr int32_t STRINGS = 1000;
constexpr int32_t FIRST_INTEGER = 1000;
constexpr int32_t FIRST_STRING = FIRST_INTEGER + INTEGERS;
constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;

// The values index NAMES, so the two must stay in the same order.
enum Workload : int { INTS, TEXTS, LAYER };
const char* const NAMES[] = {"ints", "strings", "layer"};

uint32_t Next(uint32_t& x) {
  // A linear congruential step on the shared state, returning its top 24 bits: from x = 5 the
  // state becomes 1222621274 (mod 2^32) and the result is 4775864.
  x = x * 1103515245u + 12345u;
  return x >> 8;
}

// A smooth picture with fine noise and sharp edges, compressing about as a
// photograph does.
std::vector<uint8_t> PhotoPixels() {
  // Sized with a spare row and pixel beyond WIDTH × HEIGHT; only the picture area is written, and
  // the spare bytes stay zero.
  std::vector<uint8_t> p(static_cast<size_t>(WIDTH) * HEIGHT * 4 + WIDTH * 4 + 4);
  uint32_t x = 5;
  for (int32_t y = 0; y < HEIGHT; ++y) {
    for (int32_t c = 0; c < WIDTH; ++c) {
      uint8_t* q = &p[(static_cast<size_t>(y) * WIDTH + c) * 4];
      const double u = c / 97.0;
      const double v = y / 61.0;
      // Noise from -4 to 4 on each colour channel keeps the bytes from repeating exactly.
      const int noise = static_cast<int>(Next(x) % 9) - 4;
      // Tiles of 240 by 180 pixels alternate, adding 40 to the first channel and taking 20 from
      // the third on every other tile, which gives sharp edges.
      const int edge = ((c / 240 + y / 180) % 2) * 40;
      // Each sum is clamped to 0..255 before it is narrowed to a byte.
      q[0] = static_cast<uint8_t>(std::clamp(110 + 60 * std::sin(u) + edge + noise, 0.0, 255.0));
      q[1] = static_cast<uint8_t>(std::clamp(120 + 50 * std::cos(v + u / 3) + noise, 0.0, 255.0));
      q[2] = static_cast<uint8_t>(std::clamp(100 + 70 * std::sin(u / 2 + v) - edge / 2 + noise, 0.0, 255.0));
      q[3] = 255;
    }
  }
  return p;
}

std::string Sentence(uint32_t& x) {
  // Words are picked with the caller's generator state, so the strings depend on how many numbers
  // the integer loop drew first.
  static const char* const WORDS[] = {"she ",  "opened ", "the ",   "door ",   "and ",   "saw ",
                                      "rain ", "on ",     "quiet ", "street ", "again ", "\x82\xa0 "};
  std::string s;
  while (s.size() < 100) s += WORDS[Next(x) % 12];
  return s;
}

// The engine state of the whole run: the variables, the layer, and the
// folders (memory and disk).
struct Engine {
  Engine() {
    // Wiring, the error reporter and the tree roots are set up before the variable table and the
    // layer nodes that depend on them.
    vt::WireEngine();
    vt::ResetErrorReporter();
    vt::CreateTreeRoots();
    if (!vt::CreateVariableTable(FIRST_STRING + STRINGS + 10)) std::abort();
    uint32_t x = 11;
    for (int32_t n = FIRST_INTEGER; n < FIRST_INTEGER + INTEGERS; ++n) {
      // Every seventh index is scaled by 100000; values up to 2^24 - 1 then reach about 1.68e12,
      // which fits the int64_t.
      vt::tools::MakeIntegerVariable(n, {}, {static_cast<int64_t>(Next(x)) * (n % 7 == 0 ? 100000 : 1)});
      // Integers get scope 1 and strings scope 2, the numbers BuildItem passes to BuildGroupItem
      // to pick each group.
      vt::VariableAt(n)->scope = 1;
    }
    for (int32_t n = FIRST_STRING; n < FIRST_STRING + STRINGS; ++n) {
      vt::tools::MakeStringVariable(n, {}, {Sentence(x)});
      vt::VariableAt(n)->scope = 2;
    }
    vt::ObjectNode* node = vt::CreateNode(vt::g_layerRoot, "W0/photo", 1, 0);
    layer = vt::AttachNewLayerRecord(node);
    const std::vector<uint8_t> pixels = PhotoPixels();
    layer->width = WIDTH;
    layer->height = HEIGHT;
    // The picture is copied into a malloc buffer owned by the layer record; the vector is freed
    // when the constructor returns.
    layer->pixels = static_cast<uint8_t*>(std::malloc(pixels.size()));
    std::memcpy(layer->pixels, pixels.data(), pixels.size());
    // The empty "W0/copy" layer is where Request sends a loaded layer, so loading never overwrites
    // the photo being saved.
    vt::AttachNewLayerRecord(vt::CreateNode(vt::g_layerRoot, "W0/copy", 2, 0));

    std::error_code error;
    // Falls back to the system temporary folder where /dev/shm is missing or is not a directory.
    const fs::path memory = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    memoryFolder = MakeFolder(memory);
    // The folder under the current directory is used only by the row flushed to the disk.
    diskFolder = MakeFolder(fs::current_path());
  }
  ~Engine() {
    std::error_code error;
    // Both folders are removed with everything in them; failures are ignored through the error
    // code.
    fs::remove_all(memoryFolder, error);
    fs::remove_all(diskFolder, error);
  }
  static std::string MakeFolder(const fs::path& base) {
    std::string pattern = (base / "vantir-bench-save-XXXXXX").string();
    // mkdtemp fills in the six X characters in place and creates the folder; any failure aborts
    // the run.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }
  // The engine's name of a file in a folder.
  static std::string GamePath(const std::string& folder, const char* name) { return "Z:" + folder + "/" + name; }

  vt::LayerRecord* layer = nullptr;
  std::string memoryFolder;
  std::string diskFolder;
};

Engine& TheEngine() {
  // Built once on first use; main calls this before running, so no benchmark times the setup.
  static Engine engine;
  return engine;
}

// Builds the workload's item into buffer 1.
void BuildItem(Workload w) {
  int64_t result = 0;
  if (w == INTS) result = vt::BuildGroupItem(1, vt::VARIABLE_INTEGER, 1);
  if (w == TEXTS) result = vt::BuildGroupItem(1, vt::VARIABLE_STRING, 2);
  if (w == LAYER) result = vt::SerializeSaveItem(1, true, 0, 0, false, TheEngine().layer);
  // A negative result aborts, since every save and load row depends on the item.
  if (result < 0) std::abort();
}

// The raw bytes of the workload's items, as the format stores them.
std::vector<std::vector<uint8_t>> RawItems(Workload w) {
  std::vector<std::vector<uint8_t>> items;
  // One byte vector per variable, so the integer workload gives zlib 10,000 small streams and the
  // layer workload only one.
  if (w == INTS || w == TEXTS) {
    const int32_t first = w == INTS ? FIRST_INTEGER : FIRST_STRING;
    const int32_t count = w == INTS ? INTEGERS : STRINGS;
    for (int32_t n = first; n < first + count; ++n) {
      items.emplace_back();
      vt::SerializeVariable(items.back(), n, true, 0);
    }
  } else {
    items.emplace_back();
    vt::SerializeLayer(items.back(), *TheEngine().layer);
  }
  return items;
}

vt::LoadRequest Request(Workload w, const char* file) {
  vt::LoadRequest r;
  r.filePath = file;
  r.slot = 0;
  // A null filePath makes LoadSlot read slot 0 instead of a file.
  r.dno = 1;
  if (w == LAYER) {
    r.layer = vt::FindNodeByPath(vt::g_layerRoot, "W0/copy", 0);
    r.layerPath = "W0/copy";
  }
  return r;
}

void Check(bool ok, benchmark::State& state, const char* what) {
  // A call that returns success while leaving an error report still marks the run as failed.
  if (!ok || !vt::ErrorReports().empty()) state.SkipWithError(what);
}

int64_t FileBytes(const std::string& gamePath) {
  std::error_code error;
  const auto size = fs::file_size(gamePath.substr(2), error);
  // Returns -1 when the file is missing, so the counter shows the failure instead of a size.
  return error ? -1 : static_cast<int64_t>(size);
}

void SaveNew(benchmark::State& state, Workload w, bool disk) {
  Engine& e = TheEngine();
  const std::string path = Engine::GamePath(disk ? e.diskFolder : e.memoryFolder, "new.sd");
  for (auto _ : state) {
    // Removing the file is paused, so each timed write creates the file anew and the removal is
    // not counted.
    state.PauseTiming();
    fs::remove(path.substr(2));
    state.ResumeTiming();
    BuildItem(w);
    Check(vt::WriteSaveFile(path, "new") == 0, state, "write failed");
    // Frees the save buffer within the timed loop, so the next BuildItem starts from empty.
    vt::FreeSaveBuffer(-1);
  }
  state.counters["file_bytes"] = static_cast<double>(FileBytes(path));
}

void SaveOver(benchmark::State& state, Workload w) {
  const std::string path = Engine::GamePath(TheEngine().memoryFolder, NAMES[w]) + ".sd";
  // One untimed write first, so every timed write replaces a file that already exists.
  BuildItem(w);
  vt::WriteSaveFile(path, "over");
  vt::FreeSaveBuffer(-1);
  for (auto _ : state) {
    BuildItem(w);
    Check(vt::WriteSaveFile(path, "over") == 0, state, "write failed");
    vt::FreeSaveBuffer(-1);
  }
  state.counters["file_bytes"] = static_cast<double>(FileBytes(path));
}

void SaveSlot(benchmark::State& state, Workload w) {
  for (auto _ : state) {
    BuildItem(w);
    // Every iteration writes slot 0 again; slot_bytes records its size after the last one.
    Check(vt::WriteBuffersToSlot(0) == 0, state, "slot write failed");
  }
  state.counters["slot_bytes"] = static_cast<double>(vt::g_memorySlots[0].size);
}

void LoadFile(benchmark::State& state, Workload w) {
  const std::string path = Engine::GamePath(TheEngine().memoryFolder, NAMES[w]) + ".sd";
  // The file is written once before timing, so each iteration loads the same file.
  BuildItem(w);
  vt::WriteSaveFile(path, "load");
  vt::FreeSaveBuffer(-1);
  for (auto _ : state) {
    const int32_t result = vt::LoadSaveEntry(Request(w, path.c_str()));
    // The check expects 0 from a layer load and -1 from a variable group load.
    Check(result == (w == LAYER ? 0 : -1), state, "load failed");
  }
}

void LoadSlot(benchmark::State& state, Workload w) {
  BuildItem(w);
  // Slot 0 is filled once, untimed, and then loaded by every iteration.
  vt::WriteBuffersToSlot(0);
  for (auto _ : state) {
    const int32_t result = vt::LoadSaveEntry(Request(w, nullptr));
    Check(result == (w == LAYER ? 0 : -1), state, "load failed");
  }
}

// zlib alone: compress2 at level 1 of every raw item into room of
// compressBound, and uncompress of every stream.
void ZlibCompress(benchmark::State& state, Workload w) {
  const std::vector<std::vector<uint8_t>> raw = RawItems(w);
  std::vector<std::vector<uint8_t>> out;
  // Each output buffer holds compressBound bytes and is allocated before timing, so compress2
  // always has room and no allocation is measured.
  for (const auto& r : raw) out.emplace_back(compressBound(static_cast<uLong>(r.size())));
  size_t stored = 0;
  for (auto _ : state) {
    stored = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
      uLongf length = static_cast<uLongf>(out[i].size());
      if (compress2(out[i].data(), &length, raw[i].data(), static_cast<uLong>(raw[i].size()), 1) != Z_OK)
        state.SkipWithError("compress2 failed");
      stored += length;
    }
  }
  // Reports the total compressed size from the last iteration.
  state.counters["stored_bytes"] = static_cast<double>(stored);
}

void ZlibUncompress(benchmark::State& state, Workload w) {
  const std::vector<std::vector<uint8_t>> raw = RawItems(w);
  std::vector<std::vector<uint8_t>> streams;
  std::vector<std::vector<uint8_t>> out;
  for (const auto& r : raw) {
    uLongf length = compressBound(static_cast<uLong>(r.size()));
    streams.emplace_back(length);
    compress2(streams.back().data(), &length, r.data(), static_cast<uLong>(r.size()), 1);
    // Each stream is cut to its compressed length, and each output buffer is the raw item's exact
    // size, so uncompress gets the length it needs.
    streams.back().resize(length);
    out.emplace_back(r.size());
  }
  for (auto _ : state) {
    for (size_t i = 0; i < streams.size(); ++i) {
      uLongf length = static_cast<uLongf>(out[i].size());
      if (uncompress(out[i].data(), &length, streams[i].data(), static_cast<uLong>(streams[i].size())) != Z_OK)
        state.SkipWithError("uncompress failed");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Builds the engine before any benchmark runs, so its setup is excluded from every time.
  TheEngine();
  for (const Workload w : {INTS, TEXTS, LAYER}) {
    const std::string n = NAMES[w];
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark(("zlib/compress/" + n).c_str(), ZlibCompress, w)->Unit(ms);
    benchmark::RegisterBenchmark(("save/new_file/" + n).c_str(), SaveNew, w, false)->Unit(ms);
    benchmark::RegisterBenchmark(("save/over_file/" + n).c_str(), SaveOver, w)->Unit(ms);
    benchmark::RegisterBenchmark(("save/slot/" + n).c_str(), SaveSlot, w)->Unit(ms);
    benchmark::RegisterBenchmark(("zlib/uncompress/" + n).c_str(), ZlibUncompress, w)->Unit(ms);
    benchmark::RegisterBenchmark(("load/file/" + n).c_str(), LoadFile, w)->Unit(ms);
    benchmark::RegisterBenchmark(("load/slot/" + n).c_str(), LoadSlot, w)->Unit(ms);
  }
  // The only row on the disk folder, and only for the layer.
  benchmark::RegisterBenchmark("save/new_file_flushed_to_disk/layer", SaveNew, LAYER, true)
      ->Unit(benchmark::kMillisecond);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nspeed against zlib alone (compress2 for the saves, uncompress for the loads):\n");
  for (const Workload w : {INTS, TEXTS, LAYER}) {
    const std::string n = NAMES[w];
    for (const char* row : {"save/new_file/", "save/over_file/", "save/slot/", "load/file/", "load/slot/"}) {
      const std::string ours = row + n;
      // Rows starting with "s" are saves compared with compress; the loads are compared with
      // uncompress.
      const std::string zlib = (ours[0] == 's' ? "zlib/compress/" : "zlib/uncompress/") + n;
      const auto a = reporter.times.find(ours);
      const auto b = reporter.times.find(zlib);
      // Prints zlib's time over ours: zlib at 4 ms against our 5 ms shows 0.80x, and a row missing
      // from either side is skipped.
      if (a != reporter.times.end() && b != reporter.times.end() && a->second > 0)
        std::printf("  %-22s %5.2fx\n", ours.c_str(), b->second / a->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
