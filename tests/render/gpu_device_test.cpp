// The GPU device on the machine's driver: its set-up, each step's box and
// result by scripted failure, its release, and the solid BMP images.
#include "render/gpu_device.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/engine_settings.h"
#include "tests/render/gpu_fixture.h"

namespace vt {
namespace {

using test::GpuTest;

std::vector<std::string> DeviceTries() {
  std::vector<std::string> tries;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "CreateDevice") tries.push_back(call.detail.substr(0, 4));
  return tries;
}

TEST_F(GpuTest, DeviceOpensAndReleasesEverything) {
  Start(128, 48, false);
  ASSERT_EQ(InitDirect3D(), 0);
  EXPECT_TRUE(g_gpuDevice.device);
  EXPECT_FALSE(plat::GpuRendererName().empty());
  EXPECT_EQ(DeviceTries(), std::vector<std::string>{"0x46"});
  EXPECT_EQ(g_gpuDevice.backWidth, 128);
  EXPECT_EQ(g_gpuDevice.backHeight, 48);
  EXPECT_GE(g_maxTextureWidth, 2048);
  EXPECT_TRUE(GpuTextureLive(g_gpuDevice.whiteTexture));
  EXPECT_TRUE(GpuTextureLive(g_gpuDevice.blackTexture));
  EXPECT_TRUE(GpuTextureLive(g_gpuDevice.captureTexture));
  EXPECT_TRUE(GpuTextureLive(g_gpuDevice.renderTexture));
  for (uint32_t program : g_gpuDevice.programs) EXPECT_NE(program, 0u);
  EXPECT_TRUE(Boxes().empty());

  // A layer's tiles outlive the device: the release frees them, and a stale
  // handle's release after a new device leaves the new one's textures alone.
  LayerRecord* r = MakeLayer("a", 20, 20, 1, Solid(20, 20, 0xff102030u), true);
  ASSERT_TRUE(GpuTextureLive(r->textures[0]));
  GpuTexture* stale = new GpuTexture(*r->textures[0]);
  ReleaseDirect3D();
  EXPECT_FALSE(plat::GpuDeviceExists());
  EXPECT_EQ(r->textures[0], nullptr);
  EXPECT_EQ(g_gpuDevice.whiteTexture, nullptr);
  EXPECT_EQ(g_gpuDevice.captureTexture, nullptr);
  ASSERT_EQ(InitDirect3D(), 0);
  ReleaseGpuTexture(stale);
  EXPECT_EQ(stale, nullptr);
  EXPECT_TRUE(GpuTextureLive(g_gpuDevice.whiteTexture));
  EXPECT_EQ(FillGpuTexture(g_gpuDevice.whiteTexture, Solid(128, 48, 0xffffffffu).data()), 0);

  // Without hardware vertex processing only the mixed device is tried.
  ReleaseDirect3D();
  plat::ClearRecorded();
  g_noHardwareVertexProcessing = 1;
  ASSERT_EQ(InitDirect3D(), 0);
  EXPECT_EQ(DeviceTries(), std::vector<std::string>{"0x86"});
}

// Each step's failure: its box, InitDirect3D's result, and whether the
// device stays (a 1 or -1 leaves nothing made).
TEST_F(GpuTest, SetUpBoxes) {
  struct Case {
    const char* call;
    int32_t nth;
    int32_t count;
    const char* box;
    int32_t result;
  };
  const Case cases[] = {
      {"Direct3DCreate9", 1, 1, "[DX]オブジェクトを生成できませんでした。", 1},
      {"CreateDevice", 1, 2, "[Direct3D初期化エラー]Direct3Dの初期化に失敗しました。", 1},
      {"CreateDevice", 1, 1, nullptr, 0},  // the mixed device then
      {"GetBackBuffer", 1, 1, "caption=エラー text=バックバッファサーフェス取得に失敗しました。", 1},
      {"CreateOffscreenPlainSurface", 1, 1, "caption=エラー text=オフスクリーンサーフェスを生成できませんでした。", 1},
      {"CreateTexture", 1, 1, "Render テクスチャを生成できませんでした。", -1},
      {"CreateTexture", 2, 1, "GetSS テクスチャを生成できませんでした。", -1},
      {"D3DXCreateTextureFromFileInMemoryEx", 1, 1, "WHITETEXBUF ERROR.", 0},
      {"D3DXCreateTextureFromFileInMemoryEx", 2, 1, "BLACKTEXBUF ERROR.", 0},
      {"CreateVertexDeclaration", 1, 1, "CreateVertexDeclaration エラー.", 0},
      {"D3DXCreateEffect", 3, 1, "[エラー] Shader Init Error.", 1},
      {"GetTechniqueByName VT_ShaderTest1", 1, 1, "指定されたテクニック名が見つかりませんでした。", 1},
      {"SetTechnique", 1, 1, "指定されたテクニックが設定できませんでした。", 1},
  };
  Start(128, 32, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.nth));
    ReleaseDirect3D();
    plat::ClearRecorded();
    plat::ScriptGpuFailure(c.call, c.nth, c.count);
    EXPECT_EQ(InitDirect3D(), c.result);
    if (c.box != nullptr) {
      EXPECT_TRUE(BoxShown(c.box)) << (Boxes().empty() ? "no box" : Boxes()[0]);
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    EXPECT_EQ(plat::GpuDeviceExists(), c.result == 0);
    EXPECT_EQ(g_gpuDevice.device, c.result == 0);
  }
  // A device without pixel shader 2.0: the check box, then the processor.
  ReleaseDirect3D();
  ResetGpuDevice();
  plat::ClearRecorded();
  plat::ScriptGpuShaderVersion(14);
  EXPECT_EQ(InitDirect3D(), 1);
  EXPECT_TRUE(BoxShown("caption=環境チェック text=ビデオカードにピクセルシェーダ 2.0以降 が実装されていません。"));
  EXPECT_FALSE(plat::GpuDeviceExists());
}

// Without the EGL library the device is not made: the display's box, and
// InitDirect3D asks for drawing on the processor.
TEST_F(GpuTest, MissingLibraryFallsBackToTheProcessor) {
  Start(128, 32, false);
  plat::ScriptGpuLibrary("/nonexistent/libEGL.so.1");
  EXPECT_EQ(InitDirect3D(), 1);
  EXPECT_TRUE(BoxShown("[DX]オブジェクトを生成できませんでした。"));
  EXPECT_FALSE(g_gpuDevice.device);
  EXPECT_EQ(RenderSceneGpu(), 0);  // no device: nothing drawn
}

TEST(GpuDeviceTest, SolidBmpImage) {
  const std::vector<uint8_t> image = BuildSolidBmpImage(3, 2, 0xFF000000u);
  ASSERT_EQ(image.size(), 54u + 3 * 2 * 4);
  EXPECT_EQ(image[0], 'B');
  EXPECT_EQ(image[1], 'M');
  EXPECT_EQ(ReadLe32(&image[2]), image.size());
  EXPECT_EQ(ReadLe32(&image[10]), 54u);
  EXPECT_EQ(ReadLe32(&image[14]), 40u);
  EXPECT_EQ(ReadLe32(&image[18]), 3u);
  EXPECT_EQ(ReadLe32(&image[22]), 2u);
  EXPECT_EQ(image[26], 1);
  EXPECT_EQ(image[28], 32);
  for (size_t at = 54; at < image.size(); at += 4) EXPECT_EQ(ReadLe32(&image[at]), 0xFF000000u);
  const std::vector<uint8_t> clear = BuildSolidBmpImage(2, 2, 0);
  EXPECT_TRUE(std::all_of(clear.begin() + 54, clear.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(BuildSolidBmpImage(-1, 2, 0).empty());
}

TEST(GpuDeviceTest, QuadVertexDeclarationMatchesTheRecord) {
  EXPECT_EQ(QuadVertexDeclaration[0].offset, offsetof(QuadVertex, x));
  EXPECT_EQ(QuadVertexDeclaration[1].offset, offsetof(QuadVertex, diffuse));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(QuadVertexDeclaration[2 + i].offset, offsetof(QuadVertex, tex) + 8 * i);
    EXPECT_EQ(QuadVertexDeclaration[2 + i].usageIndex, i);
  }
  EXPECT_EQ(QuadVertexDeclaration[10].stream, 0xff);
}

// 16-bit pixels: each byte to its nearest of 16 levels, or with the error
// spread so that a flat area keeps its mean.
TEST(GpuDeviceTest, NibblesRoundOrDither) {
  const int32_t w = 64;
  std::vector<uint8_t> flat(w * 4, 8);  // between levels 0 (0) and 1 (17)
  std::vector<uint16_t> out(w);
  ConvertToNibbles(flat.data(), out.data(), w, 1, false);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0; }));
  ConvertToNibbles(flat.data(), out.data(), w, 1, true);
  int ones = 0;
  for (uint16_t v : out) ones += (v >> 12) & 0xf;
  EXPECT_NEAR(ones, w * 8 / 17, 2);
  const uint8_t pixel[4] = {255, 0, 136, 17};
  uint16_t packed = 0;
  ConvertToNibbles(pixel, &packed, 1, 1, false);
  EXPECT_EQ(packed, 0xF081);
}

}  // namespace
}  // namespace vt
