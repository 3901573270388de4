// The GPU layer pass on the machine's driver: every listed blend mode over
// an opaque backdrop, read back and held against a float model of the
// mode's states and, where the two agree, against the processor's
// compositor on the same layers; the pass's cases (opacity, flag, inherited
// states, masks, crossfade, capture sizes), a turned layer, the one-layer
// capture, and the device's loss and reload.
#include "render/gpu_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "common/engine_settings.h"
#include "layers/commands/layer_set_command.h"
#include "layers/compositor.h"
#include "layers/dirty_rects.h"
#include "media/emote_bridge.h"
#include "tests/render/gpu_fixture.h"
#include "tools/image_writer.h"

namespace vt {
namespace {

using test::Bytes;
using test::GpuTest;
using Px = std::array<float, 4>;

// One pixel of a layer (t, its bytes / 255) drawn with opacity op (0..255)
// in the blend mode over dst, as the mode's texture stages and blend states
// compute it.
Px ModelBlend(int mode, const Px& t, int op, const Px& d) {
  const float o = static_cast<float>(op) / 255.0f;
  Px s{};
  Px out{};
  auto each = [&](auto f) {
    for (int c = 0; c < 4; ++c) out[c] = std::clamp(f(c), 0.0f, 1.0f);
  };
  switch (mode) {
    case 0:
      s = {t[0], t[1], t[2], t[3] * o};
      each([&](int c) { return s[c] * s[3] + d[c] * (1 - s[3]); });
      break;
    case 1:
      s = {t[0], t[1], t[2], t[3] * o};
      each([&](int c) { return s[c] * s[3] + d[c]; });
      break;
    case 2:
      for (int c = 0; c < 4; ++c) s[c] = t[c] * o;
      each([&](int c) { return d[c] - s[c] * s[3]; });
      break;
    case 3:
    case 7: {
      Px k{};
      for (int c = 0; c < 4; ++c) k[c] = t[c] * o;
      for (int c = 0; c < 3; ++c) s[c] = k[c] * k[3] + (1 - k[3]);
      s[3] = k[3];
      if (mode == 3) {
        each([&](int c) { return d[c] * s[c]; });
      } else {
        each([&](int c) { return std::min(s[c], d[c]); });
      }
      break;
    }
    case 5: {
      Px k{};
      for (int c = 0; c < 4; ++c) k[c] = t[c] * o;
      for (int c = 0; c < 3; ++c) s[c] = k[c] * k[3];
      s[3] = k[3];
      each([&](int c) { return s[c] * (1 - d[c]) + d[c]; });
      break;
    }
    case 6:
      each([&](int c) { return std::max(t[c] * o, d[c]); });
      break;
    case 9:
      each([&](int c) { return t[c] * o * (1 - d[c]) + d[c] * (1 - t[c] * o); });
      break;
  }
  return out;
}

Px ToPx(const uint8_t* p) { return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}; }

// The largest difference of B, G, R over the checked pixels (every pixel of
// small layers, every 7th of larger ones), and where it is.
struct Diff {
  int worst = 0;
  size_t at = 0;
};
template <typename F>
Diff Compare(const Bytes& got, size_t pixels, size_t stride, F want) {
  Diff d;
  for (size_t i = 0; i < pixels; i += stride) {
    const std::array<int, 3> w = want(i);
    for (int c = 0; c < 3; ++c) {
      const int e = std::abs(got[i * 4 + c] - w[c]);
      if (e > d.worst) {
        d.worst = e;
        d.at = i;
      }
    }
  }
  return d;
}

// Each listed mode x opacity 0, 128, 256 x the layer's alpha 255, 128, 0 x
// three sizes, over an opaque random backdrop. The float model of the
// mode's states holds within 1 everywhere. The processor's compositor on
// the same layers holds where the two rules agree, within 1 per layer drawn
// (2), exactly for modes 0, 1, 6 and 7 on opaque layers at full opacity:
// mode 0 always, 9 on opaque layers; 3 and 5 at full opacity, 1 there on
// opaque or empty pixels, 6 and 7 on opaque layers. Elsewhere the states
// differ from the processor's rules (the vertex colour scales the colour of
// 1, 3 and 5 with the opacity, 2 takes the layer from the destination, add
// saturates before the alpha, 6, 7 and 9 leave the layer's alpha out) and
// the model is the only oracle.
TEST_F(GpuTest, BlendModesAgainstModelAndCompositor) {
  constexpr int32_t W = 1920;
  constexpr int32_t H = 1080;
  Start(W, H);
  std::mt19937 rng(11);
  const Bytes backdrop = Random(rng, W, H, 255);
  MakeLayer("bg", W, H, 1, backdrop, true);
  // The processor's copy of the scene: a group of the screen's size.
  ObjectNode* cpuGroupNode = CreateNode(g_layerRoot, "W0/cpu", 0, 1);
  LayerRecord* cpuGroup = AttachNewLayerRecord(cpuGroupNode);
  ASSERT_NE(cpuGroup, nullptr);
  SetLayerImage(cpuGroup, AllocImageBuffer(nullptr, W, H, nullptr), W, H, 0);
  {
    ObjectNode* node = CreateNode(g_layerRoot, "W0/cpu/bg", 1, 0);
    LayerRecord* r = AttachNewLayerRecord(node);
    uint8_t* buffer = AllocImageBuffer(nullptr, W, H, nullptr);
    std::memcpy(buffer, backdrop.data(), backdrop.size());
    SetLayerImage(r, buffer, W, H, 0);
  }
  struct Size {
    int32_t w, h, x, y;
  };
  const Size sizes[] = {{20, 20, 37, 23}, {1000, 600, 0, 0}, {W, H, 0, 0}};
  const int modes[] = {0, 1, 2, 3, 5, 6, 7, 9};
  for (const Size& size : sizes) {
    for (int alpha : {255, 128, 0}) {
      const Bytes pixels = Random(rng, size.w, size.h, alpha);
      LayerRecord* gpu = MakeLayer("top", size.w, size.h, 2, pixels, true, size.x, size.y);
      ObjectNode* cpuNode = CreateNode(g_layerRoot, "W0/cpu/top", 2, 0);
      LayerRecord* cpu = AttachNewLayerRecord(cpuNode);
      uint8_t* buffer = AllocImageBuffer(nullptr, size.w, size.h, nullptr);
      std::memcpy(buffer, pixels.data(), pixels.size());
      SetLayerImage(cpu, buffer, size.w, size.h, 1);
      cpu->x = size.x;
      cpu->y = size.y;
      for (int mode : modes) {
        for (int opacity : {0, 128, 256}) {
          SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " alpha " + std::to_string(alpha) +
                       " mode " + std::to_string(mode) + " opacity " + std::to_string(opacity));
          gpu->blendMode = cpu->blendMode = static_cast<uint8_t>(mode);
          gpu->opacity = cpu->opacity = static_cast<int16_t>(opacity);
          const Bytes got = RenderScene();
          const size_t stride = size.w * size.h > 400 ? 7 : 1;
          const int op = std::min(opacity, 255);
          auto inLayer = [&](size_t i, int32_t* lx, int32_t* ly) {
            *lx = static_cast<int32_t>(i % W) - size.x;
            *ly = static_cast<int32_t>(i / W) - size.y;
            return *lx >= 0 && *ly >= 0 && *lx < size.w && *ly < size.h;
          };
          const Diff model = Compare(got, size_t{W} * H, stride, [&](size_t i) {
            int32_t lx, ly;
            const Px d = ToPx(&backdrop[i * 4]);
            const Px r = inLayer(i, &lx, &ly)
                             ? ModelBlend(mode, ToPx(&pixels[(static_cast<size_t>(ly) * size.w + lx) * 4]), op, d)
                             : d;
            return std::array<int, 3>{static_cast<int>(std::lround(r[0] * 255)),
                                      static_cast<int>(std::lround(r[1] * 255)),
                                      static_cast<int>(std::lround(r[2] * 255))};
          });
          EXPECT_LE(model.worst, 1) << "model, pixel " << model.at % W << "," << model.at / W;

          const bool agree = mode == 0 || (mode == 9 && alpha == 255) ||
                             (opacity == 256 && (mode == 3 || mode == 5 || (mode == 1 && alpha != 128) ||
                                                 ((mode == 6 || mode == 7) && alpha == 255)));
          if (!agree) continue;
          MarkLayerRectDirty(cpuGroupNode);
          ASSERT_EQ(ComposeLayerTree(cpuGroupNode, 0), 0);
          const Diff composed = Compare(got, size_t{W} * H, stride, [&](size_t i) {
            const uint8_t* p = &cpuGroup->pixels[i * 4];
            return std::array<int, 3>{p[0], p[1], p[2]};
          });
          const bool exact = opacity == 256 && alpha == 255 && (mode == 0 || mode == 1 || mode == 6 || mode == 7);
          EXPECT_LE(composed.worst, exact ? 0 : 2) << "compositor, pixel " << composed.at % W << "," << composed.at / W;
        }
      }
      DestroyNode(test::Layer("W0/top"));
      DestroyNode(cpuNode);
    }
  }
}

// Opacity above 255 draws as 255; flag 0 draws with opacity 0; mode 4 keeps
// the states of the layer drawn before (here mode 1's add, with an opaque
// vertex colour); a mask with softness 0 is no mask and no pass.
TEST_F(GpuTest, PassCases) {
  Start(128, 128);
  std::mt19937 rng(5);
  const Bytes backdrop = Random(rng, 128, 128, 255);
  MakeLayer("bg", 128, 128, 1, backdrop, true);
  const Bytes half = Random(rng, 128, 128, 128);
  LayerRecord* top = MakeLayer("top", 128, 128, 2, half, true);
  top->opacity = 255;
  const Bytes at255 = RenderScene();
  top->opacity = 300;
  EXPECT_EQ(RenderScene(), at255);

  // Flag 0: the layer draws nothing in mode 0.
  ASSERT_TRUE(g_gpuDevice.device);
  {
    plat::GpuLock lock;
    ASSERT_EQ(plat::SetRenderTarget(0), 0);
    plat::Clear(0);
    DrawLayerQuads(test::RecordOf(test::Layer("W0/bg")), nullptr, nullptr, 1, 0);
    DrawLayerQuads(top, nullptr, nullptr, 0, 0);
    Bytes got(128 * 128 * 4);
    ReadBackRenderTarget(nullptr, got.data(), 128, 128);
    EXPECT_EQ(got, Bytes(backdrop));
  }

  // Mode 4 after a mode-1 layer: add with the layer's own alpha.
  top->opacity = 256;
  top->blendMode = 1;
  LayerRecord* inherit = MakeLayer("inherit", 128, 128, 3, half, true);
  inherit->blendMode = 4;
  const Bytes got = RenderScene();
  for (size_t i = 0; i < 128 * 128; ++i) {
    Px d = ModelBlend(0, ToPx(&backdrop[i * 4]), 255, Px{0, 0, 0, 0});
    d = ModelBlend(1, ToPx(&half[i * 4]), 255, d);
    d = ModelBlend(1, ToPx(&half[i * 4]), 255, d);
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[i * 4 + c], d[c] * 255, 1.01) << i;
  }
  DestroyNode(test::Layer("W0/inherit"));

  // A mask with softness 0: the layer as without it.
  top->blendMode = 0;
  const Bytes plain = RenderScene();
  MakeLayer("mask", 128, 128, 0, Solid(128, 128, 0xff000000u), true)->visible = 0;
  std::strcpy(top->maskName, "mask");
  top->softness = 0;
  top->progress = 0;
  EXPECT_EQ(RenderScene(), plain);
}

// Pass 1 reveals through the mask's red (the third byte): nothing at
// progress 0, everything at 256 (hard edge); half way, the dark half of the
// mask shows first. Pass 0 crossfades to the second layer.
TEST_F(GpuTest, EffectPasses) {
  Start(128, 32);
  const uint32_t backdropColour = 0xff204060u;
  MakeLayer("bg", 128, 32, 1, Solid(128, 32, backdropColour), true);
  LayerRecord* top = MakeLayer("top", 128, 32, 2, Solid(128, 32, 0xffc0a080u), true);
  Bytes maskPixels = Solid(128, 32, 0xff000000u);  // left half red 0, right half red 255
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 64; x < 128; ++x) maskPixels[(y * 128 + x) * 4 + 2] = 255;
  }
  MakeLayer("mask", 128, 32, 0, maskPixels, true)->visible = 0;
  std::strcpy(top->maskName, "mask");
  top->softness = 256;
  auto pixel = [](const Bytes& b, int x, int y) {
    uint32_t p;
    std::memcpy(&p, &b[(y * 128 + x) * 4], 4);
    return p & 0xffffffu;
  };
  top->progress = 0;
  Bytes got = RenderScene();
  EXPECT_EQ(pixel(got, 5, 5), backdropColour & 0xffffffu);
  EXPECT_EQ(pixel(got, 100, 5), backdropColour & 0xffffffu);
  top->progress = 256;
  got = RenderScene();
  for (int x : {5, 100}) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[(5 * 128 + x) * 4 + c], (0xc0a080u >> (8 * c)) & 0xff, 1) << x;
  }
  top->progress = 128;
  got = RenderScene();
  EXPECT_NE(pixel(got, 5, 5), backdropColour & 0xffffffu);
  EXPECT_EQ(pixel(got, 100, 5), backdropColour & 0xffffffu);

  // Pass 0: a crossfade half way between the layer and the second one.
  top->maskName[0] = '\0';
  MakeLayer("second", 128, 32, 0, Solid(128, 32, 0xff000000u), true)->visible = 0;
  std::strcpy(top->secondLayerName, "second");
  top->secondLayerFactor = 128;
  got = RenderScene();
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[(5 * 128 + 5) * 4 + c], ((0xc0a080u >> (8 * c)) & 0xff) / 2, 1) << c;
  // A name that is no valid path ends the walk.
  std::strcpy(top->secondLayerName, "./a b");
  EXPECT_EQ(DrawLayerTreeGpu(test::Layer("W0", 1)), -1);
}

// A capture layer of another size than the screen: the box (once for the
// pair of sizes, not at every frame), its pixels unchanged.
TEST_F(GpuTest, CaptureOfAnotherSizeKeepsItsPixels) {
  Start(128, 32);
  MakeLayer("bg", 128, 32, 1, Solid(128, 32, 0xff112233u), true);
  LayerRecord* wrong = MakeLayer("cap", 32, 32, 9, Solid(32, 32, 0x01020304u), false);
  g_sceneCaptureLayer = wrong;
  EXPECT_EQ(RenderSceneGpu(), 0);
  EXPECT_TRUE(BoxShown("転送先バッファとオフスクリーンバッファのサイズが異なります。"));
  EXPECT_TRUE(BoxShown("(32, 32) --- (128, 32)"));
  EXPECT_EQ(RenderSceneGpu(), 0);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Bytes(wrong->pixels, wrong->pixels + 32 * 32 * 4), Solid(32, 32, 0x01020304u));
}

// A 100 x 50 layer turned about its centre, a point of the screen (in
// 1/100 pixel) whatever the layer's place: layer pixel (x, y) lands where
// the case says. The upload's centre is half the layer's size, the layer's
// middle only for a layer at the screen's origin.
TEST_F(GpuTest, RollTurnsAboutAPointOfTheScreen) {
  struct Case {
    const char* name;
    int32_t x, y;              // the layer's place
    int64_t centreX, centreY;  // 1/100 pixel
    float angleZ;              // 1/100 degree
    int32_t ax, bx, ay, by;    // lands at (ax + bx * y, ay + by * x)
  };
  const Case cases[] = {
      {"about the layer's middle", 200, 100, 25000, 12500, 9000, 275, -1, 75, 1},
      {"the same point, the layer elsewhere", 150, 150, 25000, 12500, 9000, 225, -1, 25, 1},
      {"about the layer's corner", 200, 100, 20000, 10000, 9000, 200, -1, 100, 1},
  };
  Start(400, 300);
  std::mt19937 rng(9);
  const Bytes pixels = Random(rng, 100, 50, 255);
  LayerRecord* r = MakeLayer("a", 100, 50, 1, pixels, true);
  EXPECT_EQ(r->centreX, 5000);  // the upload's: half the size
  EXPECT_EQ(r->centreY, 2500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r->x = c.x;
    r->y = c.y;
    r->x100 = int64_t{c.x} * 100;
    r->y100 = int64_t{c.y} * 100;
    r->centreX = c.centreX;
    r->centreY = c.centreY;
    r->angleZ = c.angleZ;
    const Bytes got = RenderScene();
    for (int32_t y = 0; y < 50; ++y) {
      for (int32_t x = 0; x < 100; ++x) {
        const size_t at = (static_cast<size_t>(c.ay + c.by * x) * 400 + (c.ax + c.bx * y)) * 4;
        ASSERT_EQ(0, std::memcmp(&got[at], &pixels[(static_cast<size_t>(y) * 100 + x) * 4], 4)) << x << "," << y;
      }
    }
    size_t drawn = 0;
    for (size_t i = 3; i < got.size(); i += 4) drawn += got[i] != 0;
    EXPECT_EQ(drawn, 100u * 50u);
  }
}

// The sampler settings: a magnified layer is sampled with the
// magnification filter, a reduced one with the minification filter. A
// checkerboard of black and white pixels shows which: point sampling keeps
// every drawn pixel black or white, linear sampling mixes them.
TEST_F(GpuTest, EachWayOfScalingHasItsFilter) {
  struct Case {
    const char* name;
    int64_t scale;  // 1/100 percent
    int32_t magFilter, minFilter;
    bool mixed;
  };
  const Case cases[] = {
      {"reduced, linear reduction", 7500, TEXTURE_FILTER_POINT, TEXTURE_FILTER_LINEAR, true},
      {"reduced, point reduction", 7500, TEXTURE_FILTER_LINEAR, TEXTURE_FILTER_POINT, false},
      {"magnified, linear magnification", 15000, TEXTURE_FILTER_LINEAR, TEXTURE_FILTER_POINT, true},
      {"magnified, point magnification", 15000, TEXTURE_FILTER_POINT, TEXTURE_FILTER_LINEAR, false},
  };
  Start(128, 64);
  Bytes checker(64 * 32 * 4);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t p = (x + y) % 2 != 0 ? 0xffffffffu : 0xff000000u;
      std::memcpy(&checker[(static_cast<size_t>(y) * 64 + x) * 4], &p, 4);
    }
  }
  LayerRecord* r = MakeLayer("checker", 64, 32, 1, checker, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_textureTileSettings.magFilter = c.magFilter;
    g_textureTileSettings.minFilter = c.minFilter;
    r->scaleX = r->scaleY = c.scale;
    const Bytes got = RenderScene();
    size_t drawn = 0;
    size_t mixed = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
      if (got[i + 3] != 255) continue;
      ++drawn;
      mixed += got[i] != 0 && got[i] != 255;
    }
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(mixed != 0, c.mixed) << mixed << " of " << drawn;
  }
}

// One layer drawn alone into another: the target gets a new screen-sized
// picture (its old one freed) with the layer drawn over nothing.
TEST_F(GpuTest, CaptureSceneDrawsOneLayer) {
  Start(128, 32);
  MakeLayer("bg", 128, 32, 1, Solid(128, 32, 0xff0000ffu), true);
  LayerRecord* src = MakeLayer("src", 16, 16, 2, Solid(16, 16, 0xff00ff00u), true, 4, 4);
  LayerRecord* target = MakeLayer("target", 8, 8, 3, Solid(8, 8, 0xffffffffu), false);
  LayerRecord* w0 = test::RecordOf(test::Layer("W0", 1));
  w0->dirty = 0;
  ASSERT_EQ(CaptureSceneGpu(test::Layer("W0/src"), test::Layer("W0/target")), 0);
  ASSERT_EQ(target->width, 128);
  ASSERT_EQ(target->height, 32);
  auto pixel = [&](int x, int y) {
    uint32_t p;
    std::memcpy(&p, target->pixels + (y * 128 + x) * 4, 4);
    return p;
  };
  EXPECT_EQ(pixel(0, 0), 0u);
  EXPECT_EQ(pixel(4, 4), 0xff00ff00u);
  EXPECT_EQ(pixel(19, 19), 0xff00ff00u);
  EXPECT_EQ(pixel(20, 20), 0u);
  EXPECT_NE(w0->dirty, 0);  // the target marked dirty in its parent
  (void)src;
}

// A lost device (scripted) or a requested reset: the next pass re-makes the
// device and uploads every GPU layer again; the picture stays. A device
// that cannot be re-made: the message, drawing on the processor. An upload
// that fails ends the reload.
TEST_F(GpuTest, LossAndReload) {
  Start(128, 32);
  std::mt19937 rng(2);
  MakeLayer("bg", 128, 32, 1, Random(rng, 128, 32, 255), true);
  LayerRecord* top = MakeLayer("top", 40, 20, 2, Random(rng, 40, 20, 128), true, 10, 5);
  const Bytes before = RenderScene();
  const uint32_t generation = plat::GpuGeneration();

  plat::ScriptGpuDeviceLost(1);
  EXPECT_EQ(RenderScene(), before);  // lost: the pass goes on
  EXPECT_EQ(plat::GpuGeneration(), generation);
  g_sceneChanged = 0;
  EXPECT_EQ(RenderScene(), before);  // not reset: re-made
  EXPECT_EQ(plat::GpuGeneration(), generation + 1);
  EXPECT_EQ(plat::CountRecorded("RecreateDeviceAndReload"), 1u);
  EXPECT_EQ(g_sceneChanged, 1);
  EXPECT_TRUE(GpuTextureLive(top->textures[0]));

  g_deviceResetRequest = 1;
  EXPECT_EQ(RenderScene(), before);
  EXPECT_EQ(g_deviceResetRequest, 0);
  EXPECT_EQ(plat::GpuGeneration(), generation + 2);

  // The first layer's upload fails: the second is not uploaded.
  g_deviceResetRequest = 1;
  plat::ScriptGpuFailure("CreateTexture", 3);  // after the two render targets
  plat::ClearRecorded();
  RenderScene();
  EXPECT_TRUE(BoxShown("テクスチャを生成できませんでした。"));
  EXPECT_EQ(top->textures[0], nullptr);

  // No device any more: the message, the processor draws from now on.
  g_deviceResetRequest = 1;
  plat::ScriptGpuFailure("Direct3DCreate9", 1);
  plat::ClearRecorded();
  LayerRecord* capture = Capture();
  const Bytes kept(capture->pixels, capture->pixels + 128 * 32 * 4);
  EXPECT_EQ(RenderSceneGpu(), 0);
  EXPECT_TRUE(BoxShown("GPU描画が出来ませんでした。CPU描画に移行します。"));
  EXPECT_EQ(g_gpuCompose, 0);
  EXPECT_EQ(g_gpuPresent, 0);
  EXPECT_EQ(g_presentFilter, 0);
  EXPECT_FALSE(plat::GpuDeviceExists());
  EXPECT_EQ(Bytes(capture->pixels, capture->pixels + 128 * 32 * 4), kept);
}

// A texture layer loaded from a file and then changed (as the image
// operation changes it): each re-made device gets its present picture, the
// file is not read again; the loader keeps no file name for it.
TEST_F(GpuTest, AReloadUploadsTheChangedPicture) {
  tools::ProjectFiles files;
  files["cg\\red.png"] = tools::WritePngFromBgra(128, 32, Solid(128, 32, 0xffff0000u), false);
  Start(128, 32, true, files);
  ObjectNode* node = CreateNode(g_layerRoot, "W0/t", 1, 0);
  LayerRecord* r = AttachNewLayerRecord(node);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(LoadLayerImage(r, "cg\\red"), 0);
  EXPECT_STREQ(r->imageFileName, "");
  r->gpuKind = GPU_KIND_TEXTURE;
  ASSERT_EQ(UploadLayerTextures(r, 0, 512, 256), 0);
  EXPECT_EQ(RenderScene(), Solid(128, 32, 0xffff0000u));

  const Bytes green = Solid(128, 32, 0xff00ff00u);
  std::memcpy(r->pixels, green.data(), green.size());
  ASSERT_EQ(UploadLayerTextures(r, 0, 512, 256), 0);
  for (int loss = 1; loss <= 2; ++loss) {
    SCOPED_TRACE(loss);
    g_deviceResetRequest = 1;
    EXPECT_EQ(RenderScene(), green);
    EXPECT_EQ(plat::CountRecorded("RecreateDeviceAndReload"), static_cast<size_t>(loss));
    EXPECT_EQ(Bytes(r->pixels, r->pixels + green.size()), green);
  }
}

// The script thread uploads while the frame thread draws: the device lock
// lets one at a time hold the context, and the last picture drawn is the
// last one uploaded.
TEST_F(GpuTest, ThreadsTakeTurnsOnTheDevice) {
  Start(128, 32);
  LayerRecord* r = MakeLayer("a", 128, 32, 1, Solid(128, 32, 0xff000000u), true);
  const Bytes last = Solid(128, 32, 0xff00ff00u);
  Capture();
  std::thread uploader([&] {
    for (int i = 0; i < 20; ++i) {
      plat::GpuLock lock;
      std::memcpy(r->pixels, (i == 19 ? last : Solid(128, 32, 0xff000000u + i)).data(), last.size());
      EXPECT_EQ(UploadLayerTextures(r, 0, 512, 256), 0);
    }
  });
  for (int i = 0; i < 20; ++i) RenderSceneGpu();
  uploader.join();
  EXPECT_EQ(RenderScene(), last);
}

}  // namespace
}  // namespace vt
