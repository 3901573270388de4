// The compositor: random scenes changed through the layer set command and
// composed frame by frame, against a naive recomposition of the whole tree
// from scratch; and the cases of the culling, the clip, the rule masks and
// the dirty rectangles, with the blend jobs counted.
#include "layers/compositor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "common/window_record.h"
#include "layers/commands/layer_set_command.h"
#include "layers/dirty_rects.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/blend.h"
#include "pixels/blend_kernels.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"
#include "script/object_tree.h"
#include "tests/layers/layer_lookup.h"
#include "tests/support/blend_reference.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::LayerSetCall;

ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

using test::Layer;
using test::RecordOf;

using Bytes = std::vector<uint8_t>;

// Random BGRA pixels; with alpha, some pixels fully transparent and some
// fully opaque.
Bytes RandomPixels(std::mt19937& rng, int32_t w, int32_t h, bool alpha) {
  Bytes out(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < out.size(); i += 4) {
    for (int c = 0; c < 3; ++c) out[i + c] = static_cast<uint8_t>(rng());
    const uint32_t pick = rng() % 4;
    out[i + 3] = !alpha ? 255 : pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(rng());
  }
  return out;
}

// The whole group composed from scratch: a cleared picture, every child
// drawn whole in painter's order with the reference blends; a group child
// is composed first and drawn as an opaque layer.
Bytes NaiveCompose(const ObjectNode* groupNode) {
  const LayerRecord* g = RecordOf(groupNode);
  Bytes out(static_cast<size_t>(g->width) * g->height * 4, 0);
  for (const ObjectNode* c = groupNode->firstChild; c != nullptr; c = c->nextSibling) {
    const LayerRecord* k = RecordOf(c);
    if (k == nullptr || k->pixels == nullptr) continue;
    Bytes childPixels;
    const uint8_t* pixels = k->pixels;
    bool alpha = k->hasAlpha == 1;
    if (c->isGroup != 0) {
      childPixels = NaiveCompose(c);
      pixels = childPixels.data();
      alpha = false;
    }
    if (k->visible == 0 || k->opacity == 0 || k->gpuKind != GPU_KIND_NONE) continue;
    const int64_t x = k->x;
    const int64_t y = k->y;
    const int64_t x0 = std::max<int64_t>(0, x), x1 = std::min<int64_t>(g->width, x + k->width);
    const int64_t y0 = std::max<int64_t>(0, y), y1 = std::min<int64_t>(g->height, y + k->height);
    if (x0 >= x1 || y0 >= y1) continue;
    for (int64_t row = y0; row < y1; ++row) {
      uint8_t* d = &out[(static_cast<size_t>(row) * g->width + x0) * 4];
      const uint8_t* s = pixels + (static_cast<size_t>(row - y) * k->width + (x0 - x)) * 4;
      const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
      if (alpha) {
        test::RefAlpha(k->blendMode, d, s, k->opacity, bytes);
      } else {
        test::RefPlain(k->blendMode, d, s, k->opacity, bytes);
      }
    }
  }
  return out;
}

// Where two pictures of a layer first differ, for the failure message.
std::string FirstDifference(const Bytes& got, const Bytes& want, int32_t width) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      const size_t p = i / 4;
      return "pixel (" + std::to_string(p % width) + ", " + std::to_string(p / width) + ") byte " +
             std::to_string(i % 4) + ": " + std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    }
  }
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
}

Bytes PixelsOf(const LayerRecord* r) {
  return Bytes(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height * 4);
}

constexpr int32_t SCREEN_W = 160;
constexpr int32_t SCREEN_H = 120;

class CompositorTest : public testing::Test {
 protected:
  void SetUp() override { h_ = std::make_unique<test::ScriptHarness>(); }
  void TearDown() override { h_.reset(); }

  // Starts a 160 x 120 game whose main script `body` writes, with the
  // pictures the test made.
  void Start(const std::function<void(FlowWriter&)>& body, const tools::ProjectFiles& images) {
    FlowWriter w;
    w.Label("SYSTEM_START");
    body(w);
    w.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.settings.screenWidth = SCREEN_W;
    project.settings.screenHeight = SCREEN_H;
    tools::AddScript(project, 0, "script\\main.txt", w.script());
    ASSERT_EQ(h_->Start(project, false, images), 0);
    InstallPixelOps();
    BuildBlendTables();
    MainWindow().visible = 1;
  }

  // One frame as the frame loop makes it: the script's passes, the commit
  // and, unless skipped, the composition and the reset.
  int32_t Frame(bool composed = true) {
    h_->RunFrame();
    CommitLayerChanges(g_layerRoot->firstChild);
    if (!composed) return 0;
    const int32_t result = ComposeWindow(&MainWindow());
    if (result == 0) ResetDirtyRects(g_layerRoot->firstChild);
    return result;
  }

  std::unique_ptr<test::ScriptHarness> h_;
};

// ---- The scene oracle ---------------------------------------------------------------

struct SceneLayer {
  const char* path;
  bool group;
};
constexpr SceneLayer SCENE[] = {
    {"bg", false},  {"a", false},   {"b", false},   {"g/", true},
    {"g/c", false}, {"g/d", false}, {"g/h/", true}, {"g/h/e", false},
};
const char* const IMAGES[] = {"cg\\full", "cg\\alpha1", "cg\\alpha2", "cg\\opaque1", "cg\\opaque2"};
constexpr int64_t OPACITIES[] = {0, 1, 100, 200, 255, 256, 256};

// A random change of one property of a scene layer.
LayerSetCall RandomChange(std::mt19937& rng, const SceneLayer& layer) {
  LayerSetCall call(T(layer.path));
  switch (rng() % (layer.group ? 5 : 6)) {
    case 0:
      call.Set(LAYER_ARG_X, static_cast<int64_t>(rng() % 240) - 70);
      call.Set(LAYER_ARG_Y, static_cast<int64_t>(rng() % 180) - 50);
      break;
    case 1:
      call.Set(LAYER_ARG_OPACITY, OPACITIES[rng() % std::size(OPACITIES)]);
      break;
    case 2:
      call.Set(LAYER_ARG_VISIBLE, rng() % 3 == 0 ? 0 : 1);
      break;
    case 3:
      call.Set(LAYER_ARG_BLEND, rng() % 4 == 0 ? static_cast<int64_t>(rng() % BLEND_MODE_COUNT) : 0);
      break;
    case 4:
      call.Set(LAYER_ARG_ORDER, 1 + static_cast<int64_t>(rng() % 10));
      break;
    default:
      call.Text(LAYER_ARG_IMAGE, T(IMAGES[rng() % std::size(IMAGES)]));
      break;
  }
  return call;
}

// A tree of layers with and without alpha, two nested groups and an opaque
// full-screen layer that comes and goes; random changes every frame, some
// frames skipped. After every composed frame the screen equals the naive
// recomposition of the whole tree.
TEST_F(CompositorTest, RandomScenesEqualNaiveRecomposition) {
  std::vector<uint32_t> seeds = {1, 2, 3, 4, 5, 6, 7, 8};
  seeds.push_back(std::random_device{}());
  constexpr int FRAMES = 60;
  for (int32_t workers : {1, 4})
    for (uint32_t seed : seeds) {
      std::printf("scene oracle seed %u on %d workers\n", seed, workers);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(workers) + " workers");
      std::mt19937 rng(seed);
      tools::ProjectFiles images;
      images["cg\\full.png"] =
          tools::WritePngFromBgra(SCREEN_W, SCREEN_H, RandomPixels(rng, SCREEN_W, SCREEN_H, false), false);
      images["cg\\alpha1.png"] = tools::WritePngFromBgra(41, 29, RandomPixels(rng, 41, 29, true), true);
      images["cg\\alpha2.png"] = tools::WritePngFromBgra(30, 30, RandomPixels(rng, 30, 30, true), true);
      images["cg\\opaque1.png"] = tools::WritePngFromBgra(51, 20, RandomPixels(rng, 51, 20, false), false);
      images["cg\\opaque2.png"] = tools::WritePngFromBgra(20, 43, RandomPixels(rng, 20, 43, false), false);
      std::vector<bool> skipped;
      h_.reset();
      h_ = std::make_unique<test::ScriptHarness>();
      Start(
          [&](FlowWriter& w) {
            auto place = [&](LayerSetCall call) {
              call.Set(LAYER_ARG_X, static_cast<int64_t>(rng() % 200) - 40);
              call.Set(LAYER_ARG_Y, static_cast<int64_t>(rng() % 150) - 30);
              tools::WriteLayerSet(w, call);
            };
            tools::WriteLayerSet(w, LayerSetCall(T("bg")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\full")));
            place(LayerSetCall(T("a")).Set(LAYER_ARG_ORDER, 3).Text(LAYER_ARG_IMAGE, T("cg\\alpha1")));
            place(LayerSetCall(T("b")).Set(LAYER_ARG_ORDER, 4).Text(LAYER_ARG_IMAGE, T("cg\\opaque1")));
            place(LayerSetCall(T("g/")).Set(LAYER_ARG_ORDER, 5).Set(LAYER_ARG_WIDTH, 90).Set(LAYER_ARG_HEIGHT, 70));
            place(LayerSetCall(T("g/c")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\alpha2")));
            place(LayerSetCall(T("g/d")).Set(LAYER_ARG_ORDER, 2).Text(LAYER_ARG_IMAGE, T("cg\\opaque2")));
            place(LayerSetCall(T("g/h/")).Set(LAYER_ARG_ORDER, 3).Set(LAYER_ARG_WIDTH, 40).Set(LAYER_ARG_HEIGHT, 40));
            place(LayerSetCall(T("g/h/e")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\alpha1")));
            tools::WriteLayerSet(w, LayerSetCall(T("top"))
                                        .Set(LAYER_ARG_ORDER, 9)
                                        .Set(LAYER_ARG_VISIBLE, 0)
                                        .Text(LAYER_ARG_IMAGE, T("cg\\full")));
            for (int f = 0; f < FRAMES; ++f) {
              w.WaitFrames(I(1));
              for (uint32_t n = rng() % 4; n > 0; --n) {
                tools::WriteLayerSet(w, RandomChange(rng, SCENE[rng() % std::size(SCENE)]));
              }
              // The full-screen cover comes and goes.
              if (rng() % 4 == 0) tools::WriteLayerSet(w, LayerSetCall(T("top")).Set(LAYER_ARG_VISIBLE, rng() % 2));
            }
            for (int f = 0; f <= FRAMES; ++f) skipped.push_back(f != 0 && f != FRAMES && rng() % 6 == 0);
          },
          images);
      // The span operations that serve some kernel entries round the pixel
      // before an 8-byte boundary and the one after the last block unlike
      // their blocks (by up to one level), so recomposing part of a row can
      // differ from recomposing all of it. The common kernels give the same
      // bytes wherever a row starts, as the references do.
      blend::FillCommonKernels(&g_blendKernels, blend::InstalledKernelLevel());
      ASSERT_EQ(RestartWorkerThreads(workers), 0);
      ASSERT_EQ(RunningWorkerCount(), workers);
      // Chunks of a row or two, so that the four workers share every
      // drawing of this small screen.
      g_drawingChunkPixels = 2000;
      for (int f = 0; f <= FRAMES; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(Frame(!skipped[f]), 0);
        ASSERT_TRUE(h_->ErrorCodes().empty());
        if (skipped[f]) continue;
        const ObjectNode* w0 = Layer("W0", 1);
        const Bytes got = PixelsOf(RecordOf(w0));
        const Bytes want = NaiveCompose(w0);
        ASSERT_TRUE(got == want) << FirstDifference(got, want, SCREEN_W);
      }
      EXPECT_TRUE(h_->Finished());
    }
}

// ---- Culling, the clear and the clip ------------------------------------------------

// A plain layer with a picture of one colour.
LayerRecord* SolidLayer(const char* path, int64_t order, int32_t w, int32_t h, uint32_t colour, int64_t x = 0,
                        int64_t y = 0) {
  ObjectNode* node = CreateNode(g_layerRoot, path, order, 0);
  LayerRecord* r = AttachNewLayerRecord(node);
  uint8_t* pixels = AllocImageBuffer(nullptr, w, h, nullptr);
  for (int32_t i = 0; i < w * h; ++i) std::memcpy(pixels + 4 * i, &colour, 4);
  SetLayerImage(r, pixels, w, h, 0);
  r->x = x;
  r->y = y;
  r->x100 = 100 * x;
  r->y100 = 100 * y;
  MarkLayerDirty(node);
  return r;
}

uint32_t PixelAt(const LayerRecord* r, int x, int y) {
  uint32_t p;
  std::memcpy(&p, r->pixels + (static_cast<size_t>(y) * r->width + x) * 4, 4);
  return p;
}

class CompositorCaseTest : public CompositorTest {
 protected:
  void SetUp() override {
    CompositorTest::SetUp();
    Start([](FlowWriter&) {}, {});
    w0_ = RecordOf(Layer("W0", 1));
    ASSERT_EQ(Frame(), 0);
  }
  // Composes one frame and returns the blend jobs and clears it made.
  std::pair<uint64_t, uint64_t> Compose() {
    g_compositorCounts = {};
    EXPECT_EQ(Frame(), 0);
    return {g_compositorCounts.blendJobs, g_compositorCounts.clears};
  }
  LayerRecord* w0_ = nullptr;
};

TEST_F(CompositorCaseTest, OpaqueFullCoverDrawsNothingBelowAndSkipsTheClear) {
  SolidLayer("W0/under", 1, 30, 30, 0xff0000ffu, 10, 10);
  SolidLayer("W0/cover", 2, SCREEN_W, SCREEN_H, 0xff00ff00u);
  EXPECT_EQ(Compose(), std::make_pair(uint64_t{1}, uint64_t{0}));
  EXPECT_EQ(PixelAt(w0_, 15, 15), 0xff00ff00u);
  // Opacity 255 is never a cover: the area is cleared and both are drawn.
  RecordOf(Layer("W0/cover"))->pendingOpacity = 255;
  RecordOf(Layer("W0/cover"))->pendingOpacitySet = 1;
  EXPECT_EQ(Compose(), std::make_pair(uint64_t{2}, uint64_t{1}));
  // A cover that leaves out one column of the rectangle covers nothing.
  LayerRecord* cover = RecordOf(Layer("W0/cover"));
  cover->opacity = 256;
  cover->x = 1;
  MarkLayerRectDirty(Layer("W0", 1));
  EXPECT_EQ(Compose(), std::make_pair(uint64_t{2}, uint64_t{1}));
}

TEST_F(CompositorCaseTest, LayerEndingJustLeftOfTheRectangleIsSkipped) {
  SolidLayer("W0/left", 1, 20, 20, 0xff0000ffu, 0, 0);
  ASSERT_EQ(Compose().first, 1u);
  // A change at x 20..29: the layer's last column is 19 (x + w = x1).
  SolidLayer("W0/right", 2, 10, 10, 0x80ffffffu, 20, 0);
  RecordOf(Layer("W0/right"))->opacity = 200;  // not a cover: the area is cleared
  EXPECT_EQ(Compose(), std::make_pair(uint64_t{1}, uint64_t{1}));
  EXPECT_EQ(w0_->updateRect.x1, 999999999);  // reset after the frame
}

// The sixteen overhang cases of a 10 x 8 child at (5, 4) against the
// rectangle (7, 6)-(12, 9).
TEST(ClipLayerRectTest, SixteenCases) {
  LayerRecord g{};
  g.dirtyRect = {7, 6, 12, 9};
  LayerRecord k{};
  k.x = 5;
  k.y = 4;
  k.width = 10;
  k.height = 8;
  struct Axis {
    int32_t source, dest, size;
  };
  // By bits 4 and 8 (columns) and 1 and 2 (rows).
  const Axis columns[4] = {{0, 5, 10}, {2, 7, 8}, {0, 5, 8}, {2, 7, 6}};
  const Axis rows[4] = {{0, 4, 8}, {2, 6, 6}, {0, 4, 6}, {2, 6, 4}};
  for (int32_t c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    g_clipBlock = {-1, -1, -1, -1, -1, -1};
    ClipLayerRect(&g, &k, c);
    const Axis& h = columns[(c & OVERHANG_LEFT ? 1 : 0) + (c & OVERHANG_RIGHT ? 2 : 0)];
    const Axis& v = rows[(c & OVERHANG_TOP ? 1 : 0) + (c & OVERHANG_BOTTOM ? 2 : 0)];
    EXPECT_EQ(g_clipBlock.sourceX, h.source);
    EXPECT_EQ(g_clipBlock.destX, h.dest);
    EXPECT_EQ(g_clipBlock.width, h.size);
    EXPECT_EQ(g_clipBlock.sourceY, v.source);
    EXPECT_EQ(g_clipBlock.destY, v.dest);
    EXPECT_EQ(g_clipBlock.rows, v.size);
  }
  g_clipBlock = {1, 2, 3, 4, 5, 6};
  ClipLayerRect(&g, &k, 16);
  EXPECT_EQ(g_clipBlock.rows, 6);
}

TEST(RuleRampTest, Weights) {
  // Softness 0: every weight min(p, 255) + 1, then scaled by the opacity.
  for (int p : {0, 1, 128, 255, 256}) {
    BuildRuleRamp(p, 0, 256);
    for (int i : {0, 100, 255}) EXPECT_EQ(RuleRampTable[i], std::min(p, 255) + 1);
  }
  BuildRuleRamp(256, 0, 128);
  EXPECT_EQ(RuleRampTable[7], 128);
  // Hard edge: the bytes near 255 show first.
  BuildRuleRamp(10, 256, 256);
  EXPECT_EQ(RuleRampTable[245], 0);
  EXPECT_EQ(RuleRampTable[246], 256);
  // No lower limit: weights go negative, and the opacity scales them with
  // an arithmetic shift.
  BuildRuleRamp(0, 100, 255);
  EXPECT_EQ(RuleRampTable[0], (255 * (-12800 + 1)) >> 8);
}

TEST_F(CompositorCaseTest, RuleMasks) {
  LayerRecord* k = SolidLayer("W0/k", 2, 8, 8, 0xffffffffu, 0, 0);
  LayerRecord* m = SolidLayer("W0/m", 1, 8, 8, 0x00000080u, 100, 100);  // mask byte 0x80, off the area
  std::strcpy(k->maskName, "m");
  // Progress 0 hides the layer.
  k->progress = 0;
  MarkLayerDirty(Layer("W0/k"));
  EXPECT_EQ(Compose().first, 1u);  // the mask layer alone
  EXPECT_EQ(PixelAt(w0_, 3, 3), 0u);
  // Progress 256 and softness 256: shown whole, the mask not looked at.
  k->progress = 256;
  k->softness = 256;
  m->width = 7;  // a mask of another size would fail if it were read
  MarkLayerDirty(Layer("W0/k"));
  EXPECT_EQ(Compose().first, 1u);
  EXPECT_EQ(PixelAt(w0_, 3, 3), 0xffffffffu);
  // Below 256, a mask one pixel narrower stops the composition.
  k->progress = 200;
  MarkLayerDirty(Layer("W0/k"));
  EXPECT_EQ(Frame(), -1);
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{ERROR_MASK_SIZE});
  EXPECT_TRUE(h_->QuitRequested());
}

// A masked layer with and without alpha blends through the ramp of its
// progress, softness and opacity, as the references do.
TEST_F(CompositorCaseTest, MaskedLayersBlendThroughTheRamp) {
  std::mt19937 rng(11);
  for (uint8_t alpha : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(alpha));
    LayerRecord* k = SolidLayer("W0/k", 2, 9, 7, 0, 3, 1);
    LayerRecord* m = SolidLayer("W0/m", 1, 9, 7, 0, 200, 200);
    const Bytes picture = RandomPixels(rng, 9, 7, true);
    const Bytes ramp = RandomPixels(rng, 9, 7, false);
    std::memcpy(k->pixels, picture.data(), picture.size());
    std::memcpy(m->pixels, ramp.data(), ramp.size());
    std::strcpy(k->maskName, "m");
    k->hasAlpha = alpha;
    k->blendMode = BLEND_EXCLUSION;
    k->progress = 140;
    k->softness = 40;
    k->opacity = 200;
    MarkLayerDirty(Layer("W0/k"));
    ASSERT_EQ(Compose().first, 1u);
    test::BuildRamp(140, 40, 200);
    for (int y = 0; y < 7; ++y) {
      Bytes want(9 * 4, 0);
      test::RefMask(BLEND_EXCLUSION, alpha != 0, want.data(), &picture[y * 9 * 4], &ramp[y * 9 * 4], want.size());
      const Bytes got(w0_->pixels + ((y + 1) * SCREEN_W + 3) * 4, w0_->pixels + ((y + 1) * SCREEN_W + 12) * 4);
      EXPECT_EQ(got, want) << "row " << y;
    }
    DestroyNode(Layer("W0/k"));
    DestroyNode(Layer("W0/m"));
    ASSERT_EQ(Frame(), 0);
  }
}

// Two masked layers over one rectangle, each through the ramp of its own
// progress, softness and opacity, on one worker and on four sharing the
// rows: a drawing holds one ramp at a time.
TEST_F(CompositorCaseTest, TwoMaskedLayersEachBlendThroughTheirOwnRamp) {
  std::mt19937 rng(12);
  const Bytes ramp = RandomPixels(rng, 20, 16, false);
  SolidLayer("W0/m", 1, 20, 16, 0, 200, 200);
  std::memcpy(RecordOf(Layer("W0/m"))->pixels, ramp.data(), ramp.size());
  struct Masked {
    const char* path;
    int16_t progress, softness, opacity;
  };
  const Masked layers[] = {{"W0/k1", 90, 30, 256}, {"W0/k2", 170, 60, 180}};
  std::vector<Bytes> pictures;
  int64_t order = 2;
  for (const Masked& m : layers) {
    LayerRecord* k = SolidLayer(m.path, order++, 20, 16, 0, 0, 0);
    pictures.push_back(RandomPixels(rng, 20, 16, true));
    std::memcpy(k->pixels, pictures.back().data(), pictures.back().size());
    std::strcpy(k->maskName, "m");
    k->hasAlpha = 1;
    k->progress = m.progress;
    k->softness = m.softness;
    k->opacity = m.opacity;
  }
  // The rectangle cleared, then each layer through its own ramp.
  Bytes want(20 * 16 * 4, 0);
  for (size_t i = 0; i < std::size(layers); ++i) {
    test::BuildRamp(layers[i].progress, layers[i].softness, layers[i].opacity);
    for (int y = 0; y < 16; ++y)
      test::RefMask(BLEND_NORMAL, true, &want[y * 20 * 4], &pictures[i][y * 20 * 4], &ramp[y * 20 * 4], 20 * 4);
  }
  for (int32_t workers : {1, 4}) {
    ASSERT_EQ(RestartWorkerThreads(workers), 0);
    g_drawingChunkPixels = 40;
    MarkLayerDirty(Layer("W0/k1"));
    ASSERT_EQ(Compose().first, 2u);
    for (int y = 0; y < 16; ++y) {
      const Bytes got(w0_->pixels + y * SCREEN_W * 4, w0_->pixels + (y * SCREEN_W + 20) * 4);
      EXPECT_EQ(got, Bytes(&want[y * 20 * 4], &want[(y + 1) * 20 * 4])) << workers << " workers, row " << y;
    }
  }
}

TEST_F(CompositorCaseTest, MaskWithoutPixelsIsNoMask) {
  LayerRecord* k = SolidLayer("W0/k", 2, 8, 8, 0xff204060u, 0, 0);
  ObjectNode* maskNode = CreateNode(g_layerRoot, "W0/m", 1, 0);
  LayerRecord* m = AttachNewLayerRecord(maskNode);
  m->width = 8;
  m->height = 8;
  std::strcpy(k->maskName, "m");
  k->progress = 100;
  MarkLayerDirty(Layer("W0/k"));
  EXPECT_EQ(Compose().first, 1u);
  EXPECT_EQ(PixelAt(w0_, 3, 3), 0xff204060u);
  EXPECT_TRUE(h_->ErrorCodes().empty());
}

// A frame that is composed but not presented keeps its rectangles: the next
// presented frame covers both frames' changes.
TEST_F(CompositorCaseTest, SkippedFrameThenPresentedRecomposesTheUnion) {
  LayerRecord* a = SolidLayer("W0/a", 1, 4, 4, 0xff0000ffu, 2, 2);
  ASSERT_EQ(Frame(), 0);
  MarkLayerDirty(Layer("W0/a"));
  a->x = 50;
  MarkLayerDirty(Layer("W0/a"));
  EXPECT_EQ(Frame(false), 0);  // skipped: nothing composed or reset
  LayerRecord* b = SolidLayer("W0/b", 2, 4, 4, 0xff00ff00u, 100, 90);
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(PixelAt(w0_, 3, 3), 0u);
  EXPECT_EQ(PixelAt(w0_, 51, 3), 0xff0000ffu);
  EXPECT_EQ(PixelAt(w0_, 101, 91), 0xff00ff00u);
  (void)b;
}

// A group under an opaque cover is not composed; its change shows once the
// cover goes.
TEST_F(CompositorCaseTest, CoveredGroupShowsItsChangeWhenUncovered) {
  ASSERT_NE(CreateLayer("W0/g", 20, 20, 1), nullptr);
  LayerRecord* child = SolidLayer("W0/g/c", 1, 10, 10, 0xff0000ffu);
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(PixelAt(w0_, 5, 5), 0xff0000ffu);
  LayerRecord* cover = SolidLayer("W0/cover", 2, SCREEN_W, SCREEN_H, 0xff00ff00u);
  ASSERT_EQ(Frame(), 0);
  // Changed while covered.
  uint32_t white = 0xffffffffu;
  for (int i = 0; i < 100; ++i) std::memcpy(child->pixels + 4 * i, &white, 4);
  MarkLayerDirty(Layer("W0/g/c"));
  ASSERT_EQ(Frame(), 0);
  cover->pendingVisible = 0;
  cover->pendingVisibleSet = 1;
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(PixelAt(w0_, 5, 5), 0xffffffffu);
  const ObjectNode* root = Layer("W0", 1);
  EXPECT_EQ(PixelsOf(w0_), NaiveCompose(root));
}

// A layer marked wholly dirty is presented whole but composed only over
// its dirty rectangle: a pixel of the root outside it stays as it was.
TEST_F(CompositorCaseTest, WhollyDirtyPresentsWholeAndComposesTheRectangle) {
  SolidLayer("W0/a", 1, 10, 10, 0xff0000ffu);
  ASSERT_EQ(Frame(), 0);
  const uint32_t marker = 0x12345678u;
  std::memcpy(w0_->pixels + (static_cast<size_t>(80) * SCREEN_W + 100) * 4, &marker, 4);
  w0_->wholeDirty = 1;
  MarkLayerDirty(Layer("W0/a"));
  g_compositorCounts = {};
  ASSERT_EQ(ComposeWindow(&MainWindow()), 0);
  EXPECT_EQ(g_compositorCounts.blendJobs, 1u);
  EXPECT_EQ(PixelAt(w0_, 100, 80), marker);
  EXPECT_EQ(PixelAt(w0_, 9, 9), 0xff0000ffu);
  const LayerRect whole = {0, 0, SCREEN_W - 1, SCREEN_H - 1};
  EXPECT_EQ(std::memcmp(&w0_->updateRect, &whole, sizeof whole), 0);
  EXPECT_EQ(w0_->wholeDirty, 0);
  ResetDirtyRects(g_layerRoot->firstChild);
}

TEST_F(CompositorCaseTest, HiddenRootOrWindowComposesNothing) {
  SolidLayer("W0/a", 1, 4, 4, 0xff0000ffu);
  MainWindow().visible = 0;
  MainWindow().paintedBlack = 0;
  EXPECT_EQ(Compose().first, 0u);
  EXPECT_EQ(MainWindow().paintedBlack, 0);
  MainWindow().visible = 1;
  RecordOf(Layer("W0", 1))->visible = 0;
  MarkLayerDirty(Layer("W0/a"));
  EXPECT_EQ(Compose().first, 0u);
  RecordOf(Layer("W0", 1))->visible = 1;
  MarkLayerDirty(Layer("W0/a"));
  EXPECT_EQ(Compose().first, 1u);
  EXPECT_EQ(MainWindow().paintedBlack, 1);
}

}  // namespace
}  // namespace vt
