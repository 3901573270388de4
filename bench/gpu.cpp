// The GPU layer pass on a full-HD scene: eight full-screen layers with
// alpha in 512 x 256 tiles, drawn by RenderSceneGpu and read back into the
// capture layer, beside the processor's compositor (ComposeLayerTree through
// ComposeWindow) on the same eight layers with 1 and 4 workers; and one
// layer's upload into tiles, 32-bit and 16-bit dithered. The device is the
// machine's (Mesa's llvmpipe without a GPU); its GL_RENDERER is printed.
#include "platform/media/gpu.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "bench/summary_reporter.h"
#include "common/engine_settings.h"
#include "common/render_flags.h"
#include "common/window_record.h"
#include "layers/compositor.h"
#include "layers/dirty_rects.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/blend_kernels.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"
#include "platform/core/record.h"
#include "render/gpu_device.h"
#include "render/gpu_pass.h"
#include "render/texture_tiles.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "tools/image_writer.h"

namespace {

using namespace vt;

constexpr int32_t W = 1920;
constexpr int32_t H = 1080;
constexpr int LAYERS = 8;

std::vector<LayerRecord*> g_layers;
bool g_deviceReady = false;

// The engine with a 1920 x 1080 screen, eight full-screen layers with alpha
// under it, a capture layer beside it, and the device; made once.
void MakeScene() {
  static bool made = false;
  if (made) return;
  made = true;
  bench::StartSceneEngine(W, H);
  g_gpuCompose = 1;
  g_deviceReady = InitDirect3D() == 0;
  g_layers = bench::AddFullScreenLayers(W, H, LAYERS);
  for (LayerRecord* r : g_layers) {
    r->gpuKind = GPU_KIND_TEXTURE;
    if (g_deviceReady) UploadLayerTextures(r, 0, 512, 256);
  }
  LayerRecord* capture = AttachNewLayerRecord(CreateNode(g_layerRoot, "capture", 0, 0));
  SetLayerImage(capture, AllocImageBuffer(nullptr, W, H, nullptr), W, H, 0);
  g_sceneCaptureLayer = capture;
  // The driver compiles its shaders at the first draw: not timed.
  if (g_deviceReady) RenderSceneGpu();
}

void SetKind(uint8_t kind) {
  for (LayerRecord* r : g_layers) r->gpuKind = kind;
}

void BM_RenderSceneGpu(benchmark::State& state) {
  MakeScene();
  if (!g_deviceReady) {
    state.SkipWithError("no GPU device");
    return;
  }
  SetKind(GPU_KIND_TEXTURE);
  for (auto _ : state) RenderSceneGpu();
  plat::ClearRecorded();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H * 4 * LAYERS);
}

void BM_ComposeLayerTree(benchmark::State& state) {
  MakeScene();
  SetKind(GPU_KIND_NONE);
  const uint8_t gpu = g_gpuCompose;
  g_gpuCompose = 0;
  RestartWorkerThreads(static_cast<int32_t>(state.range(0)));
  LayerRecord* screen = static_cast<LayerRecord*>(FindNodeByPath(g_layerRoot, "W0", 1)->payload);
  for (auto _ : state) {
    screen->dirtyRect = {0, 0, W - 1, H - 1};
    screen->dirty = 1;
    screen->dirtyMarkCount = 1;
    screen->needsCompose = 1;
    ComposeWindow(&MainWindow());
    ResetDirtyRects(g_layerRoot->firstChild);
  }
  StopWorkerThreads();
  g_gpuCompose = gpu;
  SetKind(GPU_KIND_TEXTURE);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H * 4 * LAYERS);
}

// The argument: 0 32-bit tiles, 1 16-bit dithered.
void BM_UploadLayer(benchmark::State& state) {
  MakeScene();
  if (!g_deviceReady) {
    state.SkipWithError("no GPU device");
    return;
  }
  const uint32_t format = g_textureFormat;
  g_textureFormat = state.range(0) != 0 ? TEXTURE_FORMAT_A4R4G4B4 : TEXTURE_FORMAT_A8R8G8B8;
  g_textureDithering = 1;
  for (auto _ : state) UploadLayerTextures(g_layers[0], 0, 512, 256);
  g_textureFormat = format;
  UploadLayerTextures(g_layers[0], 0, 512, 256);
  plat::ClearRecorded();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * W * H * 4);
}

BENCHMARK(BM_RenderSceneGpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComposeLayerTree)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& t = reporter.times;
  auto at = [&](const char* name) {
    auto it = t.find(name);
    return it != t.end() ? it->second : 0.0;
  };
  std::printf("\nGL_RENDERER: %s\n", g_deviceReady ? plat::GpuRendererName().c_str() : "(no device)");
  const double gpu = at("BM_RenderSceneGpu");
  for (const char* cpu : {"BM_ComposeLayerTree/1/real_time", "BM_ComposeLayerTree/4/real_time"}) {
    if (gpu > 0 && at(cpu) > 0)
      std::printf("%s: %.2f ms, the GPU pass %.2f ms (%.2fx)\n", cpu, at(cpu), gpu, at(cpu) / gpu);
  }
  return 0;
}
