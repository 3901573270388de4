// Image loading: a 1920 x 1080 PNG with alpha and a JPEG (4:2:0, quality 90)
// loaded into a layer through LoadImageFile (the file read from the game
// folder, the decode, the transparent pixels' colour), beside the libraries'
// plain decodes of the same bytes from memory into a BGRA buffer: libpng's
// simplified reader and TurboJPEG. The PNG, and a 640 x 480 RGB one, also
// load with the decoder held to its libpng way. VCG pictures of 1920 x 1080 and
// 1280 x 720 (gradients, noise and flat areas) decoded from memory with one
// worker and with two, beside the same decode with zlib's uncompress in
// place of our inflate (libdeflate); 24- and 32-bit bitmaps of 1920 x 1080 beside SDL2's bitmap
// loader converting to 32-bit BGRA. A summary prints our time against
// theirs.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/summary_reporter.h"
#include "common/zlib_streams.h"
#include "data/resources.h"
#include "images/bmp_decoder.h"
#include "images/image_loader.h"
#include "images/png_decoder.h"
#include "images/vcg_decoder.h"
#include "layers/layer_record.h"
#include "pixels/pixel_ops.h"
#include "pixels/worker_pool.h"
#include "script/object_tree.h"
#include "tools/bmp_writer.h"
#include "tools/image_writer.h"
#include "tools/pack_writer.h"
#include "tools/vcg_writer.h"
#ifdef VANTIR_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif
#ifdef VANTIR_HAVE_SDL_BMP
#include <SDL.h>
#endif

namespace {

constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;

constexpr int32_t SMALL_WIDTH = 640;
constexpr int32_t SMALL_HEIGHT = 480;

// Encoded files, made once and shared by every load and decode benchmark.
struct Files {
  std::vector<uint8_t> png;
  std::vector<uint8_t> smallRgbPng;
  std::vector<uint8_t> jpeg;
};

// The static is built on the first call, which comes before the timed loop of the first benchmark
// that needs it, so encoding is never timed.
const Files& TheFiles() {
  static const Files files = [] {
    Files f;
    // The full-HD PNG is built from a pattern with alpha, and the 640 x 480 one from a pattern
    // without alpha.
    f.png = vt::tools::WritePngFromBgra(WIDTH, HEIGHT, vt::tools::TestPatternBgra(WIDTH, HEIGHT, true), true);
    f.smallRgbPng = vt::tools::WritePngFromBgra(SMALL_WIDTH, SMALL_HEIGHT,
                                                vt::tools::TestPatternBgra(SMALL_WIDTH, SMALL_HEIGHT, false), false);
    f.jpeg = vt::tools::WriteJpegFromBgra(WIDTH, HEIGHT, vt::tools::TestPatternBgra(WIDTH, HEIGHT, false), 90, 2, 2);
    return f;
  }();
  return files;
}

// kIsRate divides the count by elapsed time. For example, 100 iterations of 1920 x 1080 in one
// second report 207.36 MPixel/s.
void Record(benchmark::State& state, int32_t width = WIDTH, int32_t height = HEIGHT) {
  state.counters["MPixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * width * height / 1e6, benchmark::Counter::kIsRate);
}

// The console table, and each run's time per iteration kept for the summary.
void LoadThroughEngine(benchmark::State& state, const char* name, const std::vector<uint8_t>& bytes,
                       int32_t width = WIDTH, int32_t height = HEIGHT) {
  // The folder is entered for this call, so the bare file name given to LoadImageFile resolves to
  // the file written just below. The folder is left and removed when the function returns.
  bench::EnteredTempFolder folder("vantir-decode-");
  vt::tools::WriteFileBytes((folder.path() / name).string(), bytes);
  // A zeroed node on the stack carries the layer. The same layer receives every iteration's load
  // and is released after the loop.
  vt::ObjectNode node{};
  vt::LayerRecord* layer = vt::AttachNewLayerRecord(&node);
  for (auto _ : state) {
    // The width check catches a load that reports success but yields a picture of the wrong size.
    if (vt::LoadImageFile(layer, name) != 0 || layer->width != width) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(layer->pixels);
  }
  vt::ReleaseLayerRecord(layer);
  Record(state, width, height);
}

void BM_LoadPng(benchmark::State& state) { LoadThroughEngine(state, "picture.png", TheFiles().png); }

// The same files through the decoder's libpng way.
void BM_LoadPngLibpngWay(benchmark::State& state) {
  // The switch is global, so it is turned off again afterwards to keep later benchmarks on the
  // default way.
  vt::SetPngLibpngOnly(true);
  LoadThroughEngine(state, "picture.png", TheFiles().png);
  vt::SetPngLibpngOnly(false);
}

void BM_LoadPng640Rgb(benchmark::State& state) {
  LoadThroughEngine(state, "small.png", TheFiles().smallRgbPng, SMALL_WIDTH, SMALL_HEIGHT);
}

void BM_LoadPng640RgbLibpngWay(benchmark::State& state) {
  vt::SetPngLibpngOnly(true);
  LoadThroughEngine(state, "small.png", TheFiles().smallRgbPng, SMALL_WIDTH, SMALL_HEIGHT);
  vt::SetPngLibpngOnly(false);
}

// The output buffer is allocated once outside the loop. A row stride of 0 lets libpng use the
// tightly packed stride for the width. This is the plain-library baseline for BM_LoadPng.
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
// One decompressor handle is reused across iterations. A pitch of 0 makes TurboJPEG use width x 4
// bytes per row for BGRA.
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

// A game picture: a gradient over the top third, the gradient with noise
// over the middle, flat areas below; opaque with a transparent corner.
std::vector<uint8_t> RealisticPicture(int32_t width, int32_t height) {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &bgra[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      // Blue rises across the row, green down the picture and red along the diagonal. x = 960 of
      // 1920 gives blue 127.
      int b = x * 255 / width;
      int g = y * 255 / height;
      int r = (x + y) * 255 / (width + height);
      if (y >= height / 3 && y < 2 * height / 3) {
        // This is a linear congruential step. The top five bits, 0..31, minus 16 give noise from
        // -16 to 15, clamped per channel.
        noise = noise * 1103515245 + 12345;
        const int n = static_cast<int>(noise >> 27) - 16;
        b = std::clamp(b + n, 0, 255);
        g = std::clamp(g + n, 0, 255);
        r = std::clamp(r + n, 0, 255);
      } else if (y >= 2 * height / 3) {
        // Blue steps by 40 every 160 columns, wrapping at 256: x = 960 gives 240, x = 1120 gives
        // 24. Red steps by 30 every 90 rows.
        b = (x / 160) * 40 % 256;
        g = 90;
        r = (y / 90) * 30 % 256;
      }
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      // The top-left eighth in each direction is transparent: 240 x 135 pixels at 1920 x 1080.
      p[3] = x < width / 8 && y < height / 8 ? 0 : 255;
    }
  return bgra;
}

struct VcgFile {
  int32_t width;
  int32_t height;
  std::vector<uint8_t> bytes;
};

// Both files are built on the first call. Any height other than 1080 returns the 720 file.
const VcgFile& TheVcg(int64_t height) {
  static const VcgFile hd = [] {
    vt::tools::VcgDescription d;
    d.width = 1920;
    d.height = 1080;
    d.bgra = RealisticPicture(1920, 1080);
    return VcgFile{1920, 1080, vt::tools::WriteVcg(d)};
  }();
  static const VcgFile sd = [] {
    vt::tools::VcgDescription d;
    d.width = 1280;
    d.height = 720;
    d.bgra = RealisticPicture(1280, 720);
    return VcgFile{1280, 720, vt::tools::WriteVcg(d)};
  }();
  return height == 1080 ? hd : sd;
}

// Besides the pixel rate, bytes processed counts 4 bytes per decoded pixel.
void RecordPixels(benchmark::State& state, int32_t width, int32_t height) {
  state.counters["MPixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * width * height / 1e6, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(state.iterations() * int64_t{width} * height * 4);
}

// A decoder on a file handed over in memory (no file system), into one
// layer kept over the iterations.
void DecodeFromMemory(benchmark::State& state, vt::ImageDecoder decode, const std::vector<uint8_t>& file, int32_t width,
                      int32_t height) {
  // The locator is reset before and after, so "f" is the only handover file during the run and
  // none stays behind for later benchmarks.
  vt::ResetResourceLocator();
  vt::AddHandoverFile("f", file.data(), static_cast<uint32_t>(file.size()));
  vt::ObjectNode node{};
  vt::LayerRecord* layer = vt::AttachNewLayerRecord(&node);
  for (auto _ : state) {
    vt::ResourceLocation location;
    // Each iteration uses a fresh location pointing at the handover source, so no state carries
    // over from the previous decode.
    location.source = vt::SOURCE_HANDOVER;
    if (decode(&location, layer, "f") != 0 || layer->width != width) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(layer->pixels);
  }
  vt::ReleaseLayerRecord(layer);
  vt::ResetResourceLocator();
  RecordPixels(state, width, height);
}

// Arguments: the picture's height (1080 or 720) and the workers.
void BM_DecodeVcg(benchmark::State& state) {
  const VcgFile& f = TheVcg(state.range(0));
  // A failed restart marks the run as an error, and the workers are stopped after it either way.
  if (vt::RestartWorkerThreads(static_cast<int32_t>(state.range(1))) != 0) state.SkipWithError("workers");
  DecodeFromMemory(state, vt::DecodeVcg, f.bytes, f.width, f.height);
  vt::StopWorkerThreads();
}

// The same decode with zlib's uncompress doing every inflate.
void BM_DecodeVcgZlib(benchmark::State& state) {
  // The inflater is replaced for this run only and cleared with null afterwards.
  vt::SetZlibInflater(vt::InflateZlibStreamWithZlib);
  BM_DecodeVcg(state);
  vt::SetZlibInflater(nullptr);
}

// Both bitmaps are built on the first call, from the same picture as the VCG files. Any depth
// other than 24 returns the 32-bit file.
const std::vector<uint8_t>& TheBmp(int depth) {
  static const auto make = [](int d) {
    vt::tools::BmpDescription b;
    b.width = WIDTH;
    b.height = HEIGHT;
    b.depth = d;
    b.pixels = RealisticPicture(WIDTH, HEIGHT);
    return vt::tools::WriteBmp(b);
  };
  static const std::vector<uint8_t> bmp24 = make(24);
  static const std::vector<uint8_t> bmp32 = make(32);
  return depth == 24 ? bmp24 : bmp32;
}

void BM_DecodeBmp(benchmark::State& state) {
  DecodeFromMemory(state, vt::DecodeBmp, TheBmp(static_cast<int>(state.range(0))), WIDTH, HEIGHT);
}

#ifdef VANTIR_HAVE_SDL_BMP
void BM_SdlBmp(benchmark::State& state) {
  const std::vector<uint8_t>& file = TheBmp(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The final 1 makes SDL close the memory stream itself. The decode is followed by a conversion
    // to BGRA so the output matches what DecodeBmp produces.
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    SDL_Surface* bgra = loaded != nullptr ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGRA32, 0) : nullptr;
    if (bgra == nullptr) state.SkipWithError("SDL");
    benchmark::DoNotOptimize(bgra);
    SDL_FreeSurface(bgra);
    SDL_FreeSurface(loaded);
  }
  RecordPixels(state, WIDTH, HEIGHT);
}
BENCHMARK(BM_SdlBmp)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
#endif

// UseRealTime adds the "/real_time" suffix to these names, which main's ratio lookups include.
BENCHMARK(BM_DecodeVcg)
    ->Args({1080, 1})
    ->Args({1080, 2})
    ->Args({720, 1})
    ->Args({720, 2})
    ->UseRealTime()  // the workers' time is not the calling thread's
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeVcgZlib)->Args({1080, 1})->Args({720, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPngLibpngWay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng640Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng640RgbLibpngWay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

// For example, 12 ms against 10 ms prints 1.200 (overhead +20.0%). A pair with a run that did not
// take place, such as TurboJPEG or SDL not being built, prints nothing.
int main(int argc, char** argv) {
  vt::InstallPixelOps();
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* theirs) {
    const auto a = reporter.times.find(ours);
    const auto b = reporter.times.find(theirs);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("%s against %s: %.3f (overhead %+.1f%%)\n", ours, theirs, a->second / b->second,
                (a->second / b->second - 1) * 100);
  };
  ratio("BM_LoadPng", "BM_LibpngPng");
  ratio("BM_LoadPng", "BM_LoadPngLibpngWay");
  ratio("BM_LoadPng640Rgb", "BM_LoadPng640RgbLibpngWay");
  ratio("BM_LoadJpeg", "BM_TurboJpeg");
  ratio("BM_DecodeVcg/1080/1/real_time", "BM_DecodeVcgZlib/1080/1/real_time");
  ratio("BM_DecodeVcg/720/1/real_time", "BM_DecodeVcgZlib/720/1/real_time");
  // These two lines compare two workers against one on the same picture, so a value under 1 means
  // the second worker helped.
  ratio("BM_DecodeVcg/1080/2/real_time", "BM_DecodeVcg/1080/1/real_time");
  ratio("BM_DecodeVcg/720/2/real_time", "BM_DecodeVcg/720/1/real_time");
  ratio("BM_DecodeBmp/24", "BM_SdlBmp/24");
  ratio("BM_DecodeBmp/32", "BM_SdlBmp/32");
  for (const char* height : {"1080", "720"}) {
    const auto ours = reporter.times.find(std::string("BM_DecodeVcg/") + height + "/1/real_time");
    // This speed is zlib's time over ours, the inverse of the ratio printed above for the same
    // pair.
    const auto zlib = reporter.times.find(std::string("BM_DecodeVcgZlib/") + height + "/1/real_time");
    if (ours != reporter.times.end() && zlib != reporter.times.end() && ours->second > 0)
      std::printf("VCG %sp on one worker, speed against the same decode inflating with zlib: %.2fx\n", height,
                  zlib->second / ours->second);
  }
  benchmark::Shutdown();
  return 0;
}
