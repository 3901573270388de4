// Image loading: a 1920 x 1080 PNG with alpha and a JPEG (4:2:0, quality 90)
// loaded into a layer through LoadImageFile (the file read from the game
// folder, the decode, the transparent pixels' colour), beside the libraries'
// plain decodes of the same bytes from memory into a BGRA buffer: libpng's
// simplified reader and TurboJPEG. A summary prints our time against theirs.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "layers/image_buffer.h"
#include "layers/layer_record.h"
#include "layers/pixel_ops.h"
#include "runtime/object_tree.h"
#include "tools/image_writer.h"
#include "tools/pack_writer.h"
#ifdef VANTIR_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace {

constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;

struct Files {
  std::vector<uint8_t> png;
  std::vector<uint8_t> jpeg;
};

const Files& TheFiles() {
  static const Files files = [] {
    Files f;
    f.png = vt::tools::WritePngFromBgra(WIDTH, HEIGHT, vt::tools::TestPatternBgra(WIDTH, HEIGHT, true), true);
    f.jpeg = vt::tools::WriteJpegFromBgra(WIDTH, HEIGHT, vt::tools::TestPatternBgra(WIDTH, HEIGHT, false), 90, 2, 2);
    return f;
  }();
  return files;
}

void Record(benchmark::State& state) {
  state.counters["MPixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * WIDTH * HEIGHT / 1e6, benchmark::Counter::kIsRate);
}

// The console table, and each run's time per iteration kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Single runs, or the median of repetitions.
    for (const Run& run : runs)
      if (run.aggregate_name.empty() || run.aggregate_name == "median")
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void LoadThroughEngine(benchmark::State& state, const char* name, const std::vector<uint8_t>& bytes) {
  bench::EnteredTempFolder folder("vantir-decode-");
  vt::tools::WriteFileBytes((folder.path() / name).string(), bytes);
  vt::ObjectNode node{};
  vt::LayerRecord* layer = vt::AttachNewLayerRecord(&node);
  for (auto _ : state) {
    if (vt::LoadImageFile(layer, name) != 0 || layer->width != WIDTH) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(layer->pixels);
  }
  vt::ReleaseLayerRecord(layer);
  Record(state);
}

void BM_LoadPng(benchmark::State& state) { LoadThroughEngine(state, "picture.png", TheFiles().png); }

void BM_LibpngPng(benchmark::State& state) {
  const std::vector<uint8_t>& file = TheFiles().png;
  std::vector<uint8_t> out(static_cast<size_t>(WIDTH) * HEIGHT * 4);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) state.SkipWithError("libpng");
    image.format = PNG_FORMAT_BGRA;
    if (png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) == 0) state.SkipWithError("libpng");
    benchmark::DoNotOptimize(out.data());
  }
  Record(state);
}

void BM_LoadJpeg(benchmark::State& state) { LoadThroughEngine(state, "picture.jpg", TheFiles().jpeg); }

#ifdef VANTIR_HAVE_TURBOJPEG
void BM_TurboJpeg(benchmark::State& state) {
  const std::vector<uint8_t>& file = TheFiles().jpeg;
  std::vector<uint8_t> out(static_cast<size_t>(WIDTH) * HEIGHT * 4);
  tjhandle handle = tjInitDecompress();
  for (auto _ : state) {
    if (tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()), out.data(), WIDTH, 0, HEIGHT,
                      TJPF_BGRA, 0) != 0) {
      state.SkipWithError("TurboJPEG");
    }
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(handle);
  Record(state);
}
BENCHMARK(BM_TurboJpeg)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  vt::InstallPixelOps();
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* theirs) {
    const auto a = reporter.times.find(ours);
    const auto b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("%s against %s: %.3f (overhead %+.1f%%)\n", ours, theirs, a->second / b->second,
                (a->second / b->second - 1) * 100);
  };
  ratio("BM_LoadPng", "BM_LibpngPng");
  ratio("BM_LoadJpeg", "BM_TurboJpeg");
  benchmark::Shutdown();
  return 0;
}
