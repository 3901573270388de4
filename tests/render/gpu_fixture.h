// The GPU tests' game: a started project of a given screen size whose main
// window shows W0, GPU composition on and the device made on the machine's
// driver (Mesa's llvmpipe in the tests: a device that cannot be made fails
// the test). Layers are made under W0 with pixels the test gives.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/render_flags.h"
#include "common/window_record.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/blend_kernels.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "platform/core/record.h"
#include "platform/media/gpu.h"
#include "render/gpu_device.h"
#include "render/gpu_pass.h"
#include "render/texture_tiles.h"
#include "script/object_tree.h"
#include "tests/layers/layer_lookup.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/project_writer.h"

namespace vt::test {

using Bytes = std::vector<uint8_t>;

class GpuTest : public testing::Test {
 protected:
  void SetUp() override { h_ = std::make_unique<ScriptHarness>(); }
  void TearDown() override { h_.reset(); }

  // Starts the game with the files; with device, makes the GPU device (it
  // must open).
  void Start(int32_t width, int32_t height, bool device = true, const tools::ProjectFiles& files = {}) {
    tools::FlowWriter w;
    w.Label("SYSTEM_START");
    w.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.settings.screenWidth = width;
    project.settings.screenHeight = height;
    tools::AddScript(project, 0, "script\\main.txt", w.script());
    ASSERT_EQ(h_->Start(project, false, files), 0) << ::testing::PrintToString(h_->ErrorCodes());
    InstallPixelOps();
    BuildBlendTables();
    MainWindow().visible = 1;
    g_gpuCompose = 1;
    if (device) {
      ASSERT_EQ(InitDirect3D(), 0) << "no GPU device: is Mesa (libegl-mesa0, libgl1-mesa-dri) installed?";
    }
    plat::ClearRecorded();
  }

  // A layer under W0 with the pixels; GPU kind 1 and uploaded in tiles of
  // at most 512 x 256 when gpu is set.
  LayerRecord* MakeLayer(const std::string& name, int32_t width, int32_t height, int64_t order, const Bytes& pixels,
                         bool gpu, int32_t x = 0, int32_t y = 0) {
    ObjectNode* node = CreateNode(g_layerRoot, ("W0/" + name).c_str(), order, 0);
    LayerRecord* r = AttachNewLayerRecord(node);
    EXPECT_NE(r, nullptr);
    if (r == nullptr) return nullptr;
    uint8_t* buffer = AllocImageBuffer(nullptr, width, height, nullptr);
    std::memcpy(buffer, pixels.data(), pixels.size());
    SetLayerImage(r, buffer, width, height, 1);
    r->x = x;
    r->y = y;
    r->x100 = int64_t{x} * 100;
    r->y100 = int64_t{y} * 100;
    if (gpu) {
      r->gpuKind = GPU_KIND_TEXTURE;
      EXPECT_EQ(UploadLayerTextures(r, 0, 512, 256), 0);
    }
    return r;
  }

  // The capture layer of the screen's size, and the pass into it.
  LayerRecord* Capture() {
    if (capture_ == nullptr) {
      capture_ =
          MakeLayer("capture", MainWindow().logicalWidth, MainWindow().logicalHeight, 1000,
                    Bytes(static_cast<size_t>(MainWindow().logicalWidth) * MainWindow().logicalHeight * 4), false);
      g_sceneCaptureLayer = capture_;
    }
    return capture_;
  }
  Bytes RenderScene() {
    LayerRecord* c = Capture();
    EXPECT_EQ(RenderSceneGpu(), 0);
    return Bytes(c->pixels, c->pixels + static_cast<size_t>(c->width) * c->height * 4);
  }

  static Bytes Solid(int32_t w, int32_t h, uint32_t bgra) {
    Bytes out(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < out.size(); i += 4) std::memcpy(&out[i], &bgra, 4);
    return out;
  }
  static Bytes Random(std::mt19937& rng, int32_t w, int32_t h, int alpha) {
    Bytes out(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
      for (int c = 0; c < 3; ++c) out[i + c] = static_cast<uint8_t>(rng());
      out[i + 3] = static_cast<uint8_t>(alpha >= 0 ? alpha : rng());
    }
    return out;
  }

  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox") boxes.push_back(call.detail);
    return boxes;
  }
  static bool BoxShown(const std::string& text) {
    for (const auto& box : Boxes())
      if (box.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<ScriptHarness> h_;
  LayerRecord* capture_ = nullptr;
};

}  // namespace vt::test
