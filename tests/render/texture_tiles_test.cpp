// Texture tiles: the grid a layer's size and the caps give, the boxes of
// grids too large, pixels drawn back exactly across tile seams (32-bit and
// 16-bit tiles), and the refill that pastes another layer's pixels.
#include "render/texture_tiles.h"

#include <gtest/gtest.h>

#include "common/engine_settings.h"
#include "tests/render/gpu_fixture.h"

namespace vt {
namespace {

using test::Bytes;
using test::GpuTest;

std::vector<int32_t> Axis(const int32_t* sizes, int count) { return std::vector<int32_t>(sizes, sizes + count); }

TEST_F(GpuTest, TileGrid) {
  struct Case {
    int32_t width;
    int32_t height;
    int32_t settingsCapWidth;  // the settings file's caps (0: none read)
    int32_t settingsCapHeight;
    int32_t capWidth;  // the call's
    int32_t capHeight;
    std::vector<int32_t> columns;  // empty: refused
    std::vector<int32_t> rows;
    const char* box;
  };
  const Case cases[] = {
      {1000, 600, 512, 256, 512, 256, {512, 512}, {256, 256, 128}, nullptr},
      {20, 20, 512, 256, 512, 256, {32}, {32}, nullptr},
      {1000, 600, 0, 0, 0, 0, {1024}, {1024}, nullptr},
      {16, 7936, 512, 256, 512, 256, {16}, std::vector<int32_t>(31, 256), nullptr},
      {16, 7937, 512, 256, 512, 256, {}, {}, "TYNUM Overflow Error. SX = 16, SY = 7937, mRest = -15"},
      {7937, 16, 256, 256, 256, 256, {}, {}, "TXNUM Overflow Error."},
      {8192, 4352, 512, 256, 512, 256, {}, {}, "TXNUM Overflow Error."},  // 16 x 17 tiles
  };
  Start(128, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    plat::ClearRecorded();
    g_textureTileSettings.sizeLimit = c.settingsCapWidth;
    g_textureTileSettings.smallSizeLimit = c.settingsCapHeight;
    // The grid needs no pixels: a record without them uploads zero tiles.
    LayerRecord r = {};
    r.width = c.width;
    r.height = c.height;
    const int32_t result = UploadLayerTextures(&r, 0, c.capWidth, c.capHeight);
    if (c.box != nullptr) {
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(BoxShown(c.box)) << (Boxes().empty() ? "no box" : Boxes()[0]);
      EXPECT_EQ(plat::CountRecorded("CreateTexture"), 0u);
      continue;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(Axis(r.tileColumnWidths, r.tileColumns), c.columns);
    EXPECT_EQ(Axis(r.tileRowHeights, r.tileRows), c.rows);
    EXPECT_EQ(r.centreX, int64_t{c.width} * 50);
    EXPECT_EQ(r.centreY, int64_t{c.height} * 50);
    for (int i = 0; i < r.tileColumns * r.tileRows; ++i) EXPECT_TRUE(GpuTextureLive(r.textures[i]));
    ReleaseLayerTextures(&r);
    for (GpuTexture* t : r.textures) EXPECT_EQ(t, nullptr);
  }
}

// A 1000 x 600 layer in six padded tiles, drawn opaque at (0, 0) and read
// back: every pixel as it was, no seam, nothing from the padding.
TEST_F(GpuTest, TilesDrawBackExactly) {
  Start(1000, 600);
  std::mt19937 rng(7);
  const Bytes pixels = Random(rng, 1000, 600, 255);
  MakeLayer("a", 1000, 600, 1, pixels, true);
  EXPECT_EQ(RenderScene(), pixels);
}

// 16-bit tiles hold 4 bits per byte: plain rounding, or dithered (a flat
// area then mixes the two nearest levels).
TEST_F(GpuTest, SixteenBitTiles) {
  g_textureFormat = TEXTURE_FORMAT_A4R4G4B4;
  g_textureDithering = 0;
  Start(128, 32);
  const Bytes flat = Solid(128, 32, 0xff402008u);  // bytes 8, 32, 128, 255
  MakeLayer("a", 128, 32, 1, flat, true);
  Bytes got = RenderScene();
  for (size_t i = 0; i < got.size(); i += 4) {
    ASSERT_EQ(got[i + 0], 0) << i;  // 8 rounds to level 0
    ASSERT_EQ(got[i + 1], 34) << i;
    ASSERT_EQ(got[i + 2], 68) << i;
    ASSERT_EQ(got[i + 3], 255) << i;
  }
  g_textureDithering = 1;
  ASSERT_EQ(UploadLayerTextures(test::RecordOf(test::Layer("W0/a")), 0, 512, 256), 0);
  got = RenderScene();
  int64_t sum = 0;
  for (size_t i = 0; i < got.size(); i += 4) {
    ASSERT_TRUE(got[i] == 0 || got[i] == 17) << i;
    sum += got[i];
  }
  EXPECT_NEAR(static_cast<double>(sum) / (128 * 32), 8.0, 1.0);
}

// The refill pastes the source's pixels (the overlap, read with the
// source's own row length) into the target's textures, which stay; a target
// whose grid is not that of its size is not filled.
TEST_F(GpuTest, RefillKeepsTheTextures) {
  Start(600, 300);
  std::mt19937 rng(3);
  LayerRecord* target = MakeLayer("t", 600, 300, 1, Random(rng, 600, 300, 255), true);
  const Bytes fresh = Random(rng, 700, 200, 255);
  MakeLayer("s", 700, 200, 2, fresh, false);
  GpuTexture* before[LAYER_TEXTURE_COUNT];
  std::copy_n(target->textures, LAYER_TEXTURE_COUNT, before);
  const uint32_t firstName = target->textures[0]->name;
  plat::ClearRecorded();
  ASSERT_EQ(PasteLayerTilesGpu(test::Layer("W0/s"), test::Layer("W0/t")), 0);
  EXPECT_EQ(plat::CountRecorded("CreateTexture"), 0u);
  EXPECT_TRUE(std::equal(before, before + LAYER_TEXTURE_COUNT, target->textures));
  EXPECT_EQ(target->textures[0]->name, firstName);
  const Bytes got = RenderScene();
  for (int32_t y = 0; y < 300; ++y) {
    for (int32_t x = 0; x < 600; ++x) {
      const uint8_t* g = &got[(static_cast<size_t>(y) * 600 + x) * 4];
      if (y < 200) {
        ASSERT_EQ(0, std::memcmp(g, &fresh[(static_cast<size_t>(y) * 700 + x) * 4], 4)) << x << "," << y;
      } else {
        ASSERT_EQ(g[3], 0) << x << "," << y;  // below the source: zero, so nothing drawn
      }
    }
  }
  // A target without tiles of its size is refused.
  ReleaseLayerTextures(target);
  EXPECT_EQ(PasteLayerTilesGpu(test::Layer("W0/s"), test::Layer("W0/t")), -1);
}

}  // namespace
}  // namespace vt
