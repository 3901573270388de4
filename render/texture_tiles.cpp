/*
 * Cuts a layer's picture into a grid of GPU textures and fills them. UploadLayerTextures writes
 * the layer's size, centre and caps into the device's shared TileUpload block and calls
 * BuildTextureTiles. That function reads the block under the GPU lock, cuts each axis with CutAxis
 * and checks the grid against the layer's pointer table. It then creates or reuses textures and
 * fills each one from the staging buffer, row by row. Pixels past the source's size are zeroed,
 * and a motion-player owner gets one texture the size of the back buffer, with no pixel fill.
 */
#include "render/texture_tiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/engine_settings.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "platform/media/gpu.h"
#include "render/gpu_device.h"

namespace vt {
namespace {

// Staging starts at 4 MiB, 1024 x 1024 pixels of 4 bytes, so most tiles fit without regrowing.
constexpr size_t STAGING_START_BYTES = size_t{4} << 20;

// Tile rows are staged here (kept for the run, grown to a tile when needed).
std::vector<uint8_t> g_staging;

// The column widths (or row heights) of `size` pixels under the limits (each
// only when above 0): the count, or -1 when it reaches LAYER_TILE_AXIS_MAX.
int32_t CutAxis(int32_t size, const int32_t* limits, int limitCount, int32_t* out, int32_t* restOut) {
  int32_t rest = size;
  int32_t count = 0;
  while (rest > 0) {
    // Picks the smallest tile size not below what is left, since the list runs largest first and
    // the last match wins; more than 8192 left keeps 8192. Positive limits then cap it: 1300 with
    // a 1024 limit gives 1024, then 276 left gives 512.
    int32_t tile = TILE_SIZES[0];
    for (int32_t s : TILE_SIZES) {
      if (s >= rest) tile = s;
    }
    for (int i = 0; i < limitCount; ++i) {
      if (limits[i] > 0) tile = std::min(tile, limits[i]);
    }
    out[count++] = tile;
    // The last tile can overshoot, leaving rest at or below zero; the overshoot becomes padding.
    rest -= tile;
    // When the count reaches the axis maximum, the cut stops with what is left in restOut, for the
    // error box.
    if (count >= LAYER_TILE_AXIS_MAX) {
      *restOut = rest;
      return -1;
    }
  }
  *restOut = rest;
  return count;
}

bool GridMatches(const LayerRecord* owner, int32_t columns, int32_t rows, const int32_t* widths,
                 const int32_t* heights) {
  // A refill may reuse the owner's grid only if the counts, every column width and every row
  // height match and each texture is still live.
  if (owner->tileColumns != columns || owner->tileRows != rows) return false;
  for (int32_t c = 0; c < columns; ++c) {
    if (owner->tileColumnWidths[c] != widths[c]) return false;
  }
  for (int32_t r = 0; r < rows; ++r) {
    if (owner->tileRowHeights[r] != heights[r]) return false;
  }
  for (int32_t i = 0; i < columns * rows; ++i) {
    if (!GpuTextureLive(owner->textures[i])) return false;
  }
  return true;
}

}  // namespace

int32_t UploadLayerTextures(LayerRecord* layer, int32_t mode, int32_t capWidth, int32_t capHeight) {
  if (layer == nullptr) return -1;
  plat::GpuLock lock;
  TileUpload& u = g_gpuDevice.upload;
  u.width = layer->width;
  u.height = layer->height;
  // The centre is half the size times 100: width 640 gives 32000, which BuildTextureTiles copies
  // to the owner.
  u.centreX = static_cast<float>(layer->width) * 50.0f;
  u.centreY = static_cast<float>(layer->height) * 50.0f;
  u.mode = static_cast<uint8_t>(mode);
  u.capWidth = capWidth;
  u.capHeight = capHeight;
  // Here the source and owner are the same layer; the block also lets one layer's tiles be filled
  // from another layer's pixels.
  u.source = layer;
  u.owner = layer;
  return BuildTextureTiles(0);
}

int32_t BuildTextureTiles(int32_t refill) {
  plat::GpuLock lock;
  // The block is copied, so the build works from the values present when the lock was taken.
  const TileUpload u = g_gpuDevice.upload;
  LayerRecord* owner = u.owner;
  const LayerRecord* source = u.source;
  if (owner == nullptr || source == nullptr) return -1;
  // A new build drops the owner's old textures before cutting; a refill keeps them.
  if (refill == 0) ReleaseLayerTextures(owner);

  int32_t widths[LAYER_TILE_AXIS_MAX] = {};
  int32_t heights[LAYER_TILE_AXIS_MAX] = {};
  int32_t rest = 0;
  // Widths are capped by the device maximum, sizeLimit and capWidth; heights below use
  // smallSizeLimit instead.
  const int32_t widthLimits[] = {g_maxTextureWidth, g_textureTileSettings.sizeLimit, u.capWidth};
  int32_t columns = CutAxis(u.width, widthLimits, 3, widths, &rest);
  if (columns < 0) {
    ShowMessageBox(nullptr, "TXNUM Overflow Error.");
    return -1;
  }
  const int32_t heightLimits[] = {g_maxTextureHeight, g_textureTileSettings.smallSizeLimit, u.capHeight};
  int32_t rows = CutAxis(u.height, heightLimits, 3, heights, &rest);
  if (rows < 0) {
    ShowMessageBox("", "TYNUM Overflow Error. SX = %d, SY = %d, mRest = %d", u.width, u.height, rest);
    return -1;
  }
  // A player owner ignores the cut: it gets one back-buffer-sized texture, created but never
  // filled from pixels.
  const bool player = owner->gpuKind == GPU_KIND_PLAYER && MotionPluginAvailable();
  if (player) {
    columns = rows = 1;
    widths[0] = g_gpuDevice.backWidth;
    heights[0] = g_gpuDevice.backHeight;
  }
  // The layer holds 256 tile pointers: refuse a larger grid before any texture.
  if (columns * rows > LAYER_TEXTURE_COUNT) {
    ShowMessageBox(nullptr, "TXNUM Overflow Error.");
    return -1;
  }
  // A refill into a grid of another shape returns -1 without a box.
  if (refill != 0 && !GridMatches(owner, columns, rows, widths, heights)) return -1;
  if (refill == 0) {
    owner->tileColumns = static_cast<uint8_t>(columns);
    owner->tileRows = static_cast<uint8_t>(rows);
    // The whole arrays are copied; entries past the counts stay zero from the initialisers.
    std::copy_n(widths, LAYER_TILE_AXIS_MAX, owner->tileColumnWidths);
    std::copy_n(heights, LAYER_TILE_AXIS_MAX, owner->tileRowHeights);
    owner->tileCapWidth = u.capWidth;
    owner->tileCapHeight = u.capHeight;
  }

  // The source's pixels that the tiles take: its own size, within the block's.
  const int32_t copyWidth = source->pixels != nullptr ? std::min(u.width, source->width) : 0;
  const int32_t copyHeight = source->pixels != nullptr ? std::min(u.height, source->height) : 0;
  // top and left track each tile's source corner: row r starts at the sum of the row heights above
  // it.
  int32_t top = 0;
  for (int32_t r = 0; r < rows; ++r) {
    int32_t left = 0;
    for (int32_t c = 0; c < columns; ++c) {
      const int32_t tw = widths[c];
      const int32_t th = heights[r];
      GpuTexture*& tile = owner->textures[r * columns + c];
      if (refill == 0) {
        tile = CreateGpuTexture(tw, th, "CreateTexture");
        // A creation failure returns with the tiles made so far still on the owner.
        if (tile == nullptr) {
          ShowMessageBox("", "%s",
                         SysText("テクスチャを生成できませんでした。\r\nVRAM容量不足の可能性があります。\r\n\r\n"
                                 "※解決方法\r\n一度ゲームを終了してから[vtconfig.exe]を起動して頂き、"
                                 "ゲーム画面の描画方法の項目を【 CPU(バイリニア) 】にセットして\r\n"
                                 "起動し直していただければ動作いたします。"));
          return -1;
        }
      }
      if (player) continue;
      const size_t tileBytes = static_cast<size_t>(tw) * th * 4;
      // Staging grows to the larger of this tile and 4 MiB and does not shrink until reset; a 2048
      // x 2048 tile needs 16 MiB.
      if (g_staging.size() < std::max(tileBytes, STAGING_START_BYTES)) {
        try {
          g_staging.resize(std::max(tileBytes, STAGING_START_BYTES));
        } catch (const std::bad_alloc&) {
          ShowMessageBox("", "%s", SysText("メモリ不足エラー."));
          return -1;
        }
      }
      // With copyWidth 1300 over widths 1024 and 512, this gives 1024, then 276, and the last 236
      // pixels of the second tile are zeroed.
      const int32_t cw = std::clamp(copyWidth - left, 0, tw);
      for (int32_t y = 0; y < th; ++y) {
        // Staging rows are packed at the tile's width, while source rows step by the source's full
        // width.
        uint8_t* row = g_staging.data() + static_cast<size_t>(y) * tw * 4;
        const int32_t sy = top + y;
        int32_t copied = 0;
        // Rows below the source, and every row when the source has no pixels, are all zero.
        if (sy < copyHeight && cw > 0) {
          std::memcpy(row, source->pixels + (static_cast<size_t>(sy) * source->width + left) * 4,
                      static_cast<size_t>(cw) * 4);
          copied = cw;
        }
        std::memset(row + static_cast<size_t>(copied) * 4, 0, static_cast<size_t>(tw - copied) * 4);
      }
      // A failed fill returns -1 after a box, with earlier tiles already filled.
      if (FillGpuTexture(tile, g_staging.data()) != 0) {
        ShowMessageBox(SysText("エラー"), "%s", SysText("サーフェス転送失敗。"));
        return -1;
      }
      left += tw;
    }
    top += heights[r];
  }
  owner->centreX = static_cast<int64_t>(u.centreX);
  owner->centreY = static_cast<int64_t>(u.centreY);
  // tileUploadMode is cleared only after every tile has been made and filled.
  owner->tileUploadMode = 0;
  return 0;
}

void ReleaseLayerTextures(LayerRecord* layer) {
  if (layer == nullptr) return;
  for (GpuTexture*& texture : layer->textures) ReleaseGpuTexture(texture);
}

void ResetTextureTiles() {
  g_staging.clear();
  // shrink_to_fit asks the vector to give back its capacity, so the next build grows the buffer
  // again from 4 MiB.
  g_staging.shrink_to_fit();
}

}  // namespace vt
