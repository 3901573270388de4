/*
 * Draws the layer tree on the GPU device and moves pictures between it and layer pixel buffers.
 * RenderSceneGpu is the per-frame entry: after a loss or a reset request it re-creates the device
 * and reloads the tiles. It then clears the default target, walks the shown tree through
 * DrawLayerTreeGpu and DrawLayerQuads, and reads the result into the scene capture layer,
 * adjusting saturation and tone. DrawLayerQuads keeps program, stage-1 texture, blend and factor
 * in g_states between layers, so an unlisted blend mode draws with what the previous layer set.
 * CaptureSceneGpu and PasteLayerTilesGpu copy single layers; ResetGpuPass and ResetDrawStates
 * restore the defaults.
 */
#include "render/gpu_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/engine_settings.h"
#include "common/frame_state.h"
#include "common/message_box.h"
#include "common/render_flags.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "images/image_loader.h"
#include "layers/dirty_rects.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "pixels/effect_kernels.h"
#include "platform/core/record.h"
#include "platform/media/gpu.h"
#include "render/gpu_device.h"
#include "render/texture_tiles.h"
#include "script/object_tree.h"

namespace vt {

// 128 leaves saturation alone; ReadBackRenderTarget skips the adjustment at that value.
int32_t g_captureSaturation = 128;
// One byte per channel, with 0x80 neutral; the tone tables are skipped when all three bytes are
// 0x80.
int32_t g_captureColourTone = 0x808080;

namespace {

constexpr float PI = 3.14159265358979323846f;

// stage1 picks what DrawLayerQuads binds as the second texture when neither the mask pass nor the
// crossfade pass is active.
struct ModeStates {
  int mode;
  EffectProgram program;
  bool factorIsOpacity;  // the texture factor: opacity << 24, else white
  bool setsFactor;
  int stage1;  // 0 the mask's or second tile, 1 the white texture, 2 the black one
  plat::GpuBlend blend;
};

using F = plat::GpuBlendFactor;
using Op = plat::GpuBlendOp;

// The fixed states of each listed blend mode; any other mode keeps the
// states of the layer drawn before it.
constexpr ModeStates MODE_STATES[] = {
    {0, PROGRAM_MODE_0, true, true, 0, {F::SRC_ALPHA, F::INV_SRC_ALPHA, Op::ADD}},
    {1, PROGRAM_MODE_1, false, false, 0, {F::SRC_ALPHA, F::ONE, Op::ADD}},
    {2, PROGRAM_MODE_2, false, false, 0, {F::SRC_ALPHA, F::ONE, Op::REV_SUBTRACT}},
    {3, PROGRAM_MODE_3, false, true, 1, {F::ZERO, F::SRC_COLOR, Op::ADD}},
    {5, PROGRAM_MODE_5, false, false, 2, {F::INV_DEST_COLOR, F::ONE, Op::ADD}},
    {6, PROGRAM_MODE_6, false, false, 0, {F::ONE, F::ONE, Op::MAX}},
    {7, PROGRAM_MODE_7, false, true, 0, {F::ONE, F::ONE, Op::MIN}},
    {9, PROGRAM_MODE_9, false, false, 0, {F::INV_DEST_COLOR, F::INV_SRC_COLOR, Op::ADD}},
};

// The device's states as the last drawn layer left them.
struct DrawStates {
  EffectProgram program;
  int stage1;
  plat::GpuBlend blend;
  float factorAlpha;
};
// The states before any layer is drawn: the default program, no second texture, a blend in which
// the source replaces the destination, and a factor of 1.
constexpr DrawStates DEFAULT_STATES = {PROGRAM_DEFAULT, 0, {F::ONE, F::ZERO, Op::ADD}, 1.0f};
DrawStates g_states = DEFAULT_STATES;

// BeginDrawing sets this only when the programs loaded; EndEffect and ResetDrawStates clear it.
bool g_effectBegun = false;

// The capture and screen sizes the size box last named: it is shown once
// per pair, not at every changed frame.
int32_t g_sizeBoxShown[4] = {-1, -1, -1, -1};

// Node payloads are layer records; a null node gives null.
LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

// A sampler setting as the device's filter: 0 point; 1 linear; 2
// (anisotropic) as linear. The mip filter has nothing to choose from: a
// tile has one level.
int32_t SamplerFilter(int32_t setting) { return setting != 0 ? 1 : 0; }

// Sets render target 0, clears it and begins the effect.
bool BeginDrawing(const GpuTexture* target) {
  // Name 0 selects the default target. A failure is logged, and the callers then skip the frame.
  if (plat::SetRenderTarget(target != nullptr ? target->name : 0) != 0) {
    plat::Record("GpuLog", "SetRenderTarget failed");
    return false;
  }
  ClearRenderTarget();
  g_effectBegun = g_gpuDevice.effectLoaded;
  return true;
}

// Finds the layer a mask or second-layer name gives: false for an invalid
// path; *out null when there is no such layer.
bool FindNamedLayer(const char* name, LayerRecord** out) {
  *out = nullptr;
  // An empty or absent name is not an error: it returns true with no layer.
  if (name == nullptr || name[0] == '\0') return true;
  char resolved[PATH_BUFFER_SIZE];
  // Names resolve against the layer folder; one that cannot be resolved fails the whole tree walk.
  if (ResolvePath(resolved, name, g_layerFolder, 0) < 0) return false;
  *out = RecordOf(FindNodeByPath(g_layerRoot, resolved, 2));
  return true;
}

// Renders a motion player into its layer's cleared tile.
void DrawMotionPlayer(LayerRecord* layer) {
  // Only the first tile is rendered into, so a player's picture lives in that one tile.
  GpuTexture* tile = layer->textures[0];
  if (!GpuTextureLive(tile)) return;
  if (plat::SetRenderTarget(tile->name) != 0) return;
  plat::Clear(0x00808080u);
  DrawEmoteLayer(layer, tile->name, tile->width, tile->height, g_gpuDevice.backWidth, g_gpuDevice.backHeight);
  // Binds the default target again, so the tree walk goes on drawing there.
  plat::SetRenderTarget(0);
}

// The layers under node again after a new device: mode 1 releases their
// tiles, mode 2 reloads and uploads them; false when an upload failed.
bool RefreshLayer(LayerRecord* r, int32_t mode) {
  // Layers with no GPU kind or no pixels count as done; modes other than 1 and 2 do nothing.
  if (r == nullptr || r->gpuKind == GPU_KIND_NONE || r->pixels == nullptr) return true;
  if (mode == 1) {
    ReleaseLayerTextures(r);
    return true;
  }
  if (mode != 2) return true;
  char name[LAYER_TEXT_SIZE] = "";
  // A layer with a file name is reloaded from it. The name is copied first, because the record's
  // own name is blanked before LoadImageFile gets the copy.
  if (r->imageFileName != nullptr && r->imageFileName[0] != '\0') {
    std::memcpy(name, r->imageFileName, LAYER_TEXT_SIZE);
    name[LAYER_TEXT_SIZE - 1] = '\0';
    r->imageFileName[0] = '\0';
    LoadImageFile(r, name);
    // A reloaded motion player gets its three float values and layer switch back.
    if (r->motionPlayer != nullptr) {
      SetEmoteFloatA(r, r->motionValue1);
      SetEmoteFloatB(r, r->motionValue2);
      SetEmoteFloatC(r, r->motionValue3);
      SetEmoteLayerSwitch(r, r->motionSwitch);
    }
  }
  // Tiles are cut again with the layer's own mode and caps. A failure is logged with the layer's
  // name (empty when it had no file) and stops the subtree walk.
  if (UploadLayerTextures(r, r->tileUploadMode, r->tileCapWidth, r->tileCapHeight) != 0) {
    plat::Record("GpuLog", std::string("[ID:") + name + "] " + SysText("読み込みエラー.."));
    return false;
  }
  return true;
}

}  // namespace

void PutQuadVertex(QuadVertex* vertex, float x, float y, float z, uint32_t colour, float u, float v) {
  FillVertex(vertex, x, y, z, colour, u, v);
}

// The vertex is zeroed first, so the seven unused texture pairs are 0; rhw is always 1.
void FillVertex(QuadVertex* vertex, float x, float y, float z, uint32_t colour, float u, float v) {
  *vertex = QuadVertex{};
  vertex->x = x;
  vertex->y = y;
  vertex->z = z;
  vertex->rhw = 1.0f;
  vertex->diffuse = colour;
  vertex->tex[0][0] = u;
  vertex->tex[0][1] = v;
}

void TranslateQuad(QuadVertex* quad, float dx, float dy) {
  for (int i = 0; i < 4; ++i) {
    quad[i].x += dx;
    quad[i].y += dy;
  }
}

void EndEffect() { g_effectBegun = false; }

void ResetDrawStates() {
  g_states = DEFAULT_STATES;
  g_effectBegun = false;
}

// Draws one layer as one quad per tile, left to right and top to bottom; a flag of 0 forces
// opacity 0. It returns 0 also when the layer, the device or the first tile is unusable, and -1
// only when a draw call fails, which stops the remaining tiles.
int32_t DrawLayerQuads(LayerRecord* layer, LayerRecord* mask, LayerRecord* second, int32_t flag, int32_t blendMode) {
  plat::GpuLock lock;
  if (layer == nullptr || !g_gpuDevice.device || !GpuTextureLive(layer->textures[0])) return 0;
  const int32_t opacity = flag == 0 ? 0 : std::clamp<int32_t>(layer->opacity, 0, 255);
  const ModeStates* states = nullptr;
  // With no match, states stays null and the previous layer's states are kept.
  for (const ModeStates& m : MODE_STATES) {
    if (m.mode == blendMode) states = &m;
  }
  const bool opacityColour = states != nullptr || blendMode == 98 || blendMode == 100;
  // Listed modes, 98 and 100 put the opacity in all four colour bytes, so opacity 128 gives
  // 0x80808080; other modes use 0xFF000000.
  const uint32_t colour = opacityColour ? static_cast<uint32_t>(opacity) * 0x01010101u : 0xFF000000u;
  int pass = -1;
  // The mask pass needs a softness above 0, because it divides by the softness below; otherwise a
  // second layer selects the crossfade pass. Either pass overrides the mode's program.
  if (mask != nullptr && layer->softness > 0) {
    pass = 1;
  } else if (second != nullptr) {
    pass = 0;
  }
  if (states != nullptr) {
    g_states.program = states->program;
    g_states.stage1 = states->stage1;
    g_states.blend = states->blend;
    // Only modes 0, 3 and 7 set the factor: mode 0 to opacity / 255, the other two to 1. All other
    // modes keep the last value.
    if (states->setsFactor)
      g_states.factorAlpha = states->factorIsOpacity ? static_cast<float>(opacity) / 255.0f : 1.0f;
  }

  // Scale is in 1/10000, so 10000 is 1:1; position is in 1/100 pixel.
  const double sx = static_cast<double>(layer->scaleX) / 10000.0;
  const double sy = static_cast<double>(layer->scaleY) / 10000.0;
  const double px = static_cast<double>(layer->x100) / 100.0;
  const double py = static_cast<double>(layer->y100) / 100.0;
  // The turn goes about the centre, a point of the screen (1/100 pixel)
  // wherever the layer lies: scripts give it in the screen's pixels.
  const float cx = static_cast<float>(static_cast<double>(layer->centreX) / 100.0);
  const float cy = static_cast<float>(static_cast<double>(layer->centreY) / 100.0);
  // Angles are in 1/100 degree, so 9000 is 90 degrees, converted to radians.
  const float yaw = layer->angleX / 100.0f * PI / 180.0f;
  const float pitch = layer->angleY / 100.0f * PI / 180.0f;
  const float roll = layer->angleZ / 100.0f * PI / 180.0f;
  const bool turned = yaw != 0.0f || pitch != 0.0f || roll != 0.0f;

  int32_t result = 0;
  double top = 0;
  // The outer loop also stops after a failed draw. left and top sum the tile widths and heights,
  // so each tile starts where the last one ended.
  for (int32_t r = 0; r < layer->tileRows && result == 0; ++r) {
    double left = 0;
    for (int32_t c = 0; c < layer->tileColumns; ++c) {
      const int32_t index = r * layer->tileColumns + c;
      const GpuTexture* tile = layer->textures[index];
      const int32_t tw = layer->tileColumnWidths[c];
      const int32_t th = layer->tileRowHeights[r];
      // The vertex shader's +0.5 undoes the -0.5: at position 10 px, scale 1 and a 256-wide tile,
      // x1 is 9.5 and x2 265.5, drawn from 10 to 266.
      const float x1 = static_cast<float>(px + left * sx - 0.5);
      const float y1 = static_cast<float>(py + top * sy - 0.5);
      const float x2 = static_cast<float>(px + (left + tw) * sx - 0.5);
      const float y2 = static_cast<float>(py + (top + th) * sy - 0.5);
      left += tw;
      // left advances before a dead tile is skipped, so later tiles keep their places.
      if (!GpuTextureLive(tile)) continue;
      QuadVertex quad[4];
      PutQuadVertex(&quad[0], x1, y1, 0.0f, colour, 0.0f, 0.0f);
      PutQuadVertex(&quad[1], x2, y1, 0.0f, colour, 1.0f, 0.0f);
      PutQuadVertex(&quad[2], x1, y2, 0.0f, colour, 0.0f, 1.0f);
      PutQuadVertex(&quad[3], x2, y2, 0.0f, colour, 1.0f, 1.0f);
      // The centre is moved to the origin, the vertices are turned, and the centre is moved back.
      if (turned) {
        TranslateQuad(quad, -cx, -cy);
        // Roll about z, then pitch about x, then yaw about y (row vectors).
        const float cr = std::cos(roll), sr = std::sin(roll);
        const float cp = std::cos(pitch), sp = std::sin(pitch);
        const float cyw = std::cos(yaw), syw = std::sin(yaw);
        for (QuadVertex& v : quad) {
          const float x = v.x * cr - v.y * sr;
          const float y = v.x * sr + v.y * cr;
          // Pitch keeps y cos(pitch) on screen and puts y sin(pitch) into depth, which yaw then
          // mixes into x. Depth is never written back, so there is no perspective.
          const float y3 = y * cp;
          const float z3 = y * sp;
          v.x = x * cyw + z3 * syw;
          v.y = y3;
        }
        TranslateQuad(quad, cx, cy);
      }
      plat::GpuQuad q = {};
      q.textures[0] = tile->name;
      const GpuTexture* stage1 = nullptr;
      if (pass == 1) {
        // The mask's or second layer's tile at the same index is bound, so it lines up only when
        // cut into the same grid. A dead or missing tile binds name 0.
        stage1 = mask->textures[index];
      } else if (pass == 0) {
        stage1 = second->textures[index];
      } else if (g_states.stage1 == 1) {
        stage1 = g_gpuDevice.whiteTexture;
      } else if (g_states.stage1 == 2) {
        stage1 = g_gpuDevice.blackTexture;
      }
      q.textures[1] = GpuTextureLive(stage1) ? stage1->name : 0;
      q.magFilter = SamplerFilter(g_textureTileSettings.magFilter);
      q.minFilter = SamplerFilter(g_textureTileSettings.minFilter);
      q.blend = g_states.blend;
      q.vertices = quad;
      q.stride = sizeof(QuadVertex);
      // Uniform 0 is set for every program, including those that do not read it.
      q.uniforms[0] = {"u_factorAlpha", g_states.factorAlpha};
      if (pass == 1) {
        q.program = g_gpuDevice.programs[PROGRAM_PASS_1];
        const float softness = static_cast<float>(layer->softness);
        // Opacity over 256, so 255 gives just under 1.
        q.uniforms[1] = {"VT_AlphaVal", static_cast<float>(opacity) / 256.0f};
        // Progress scaled by softness: softness 2 and progress 256 give 256 * (128 + 128) / 65536
        // = 1.0. The shader's clamp(2 * (1 - 0.5 * mask)) is then 1 even where the mask is 1.
        q.uniforms[2] = {"VT_FadeVal", static_cast<float>(layer->progress) * (256.0f / softness + 128.0f) / 65536.0f};
        q.uniforms[3] = {"VT_FadeVal2", softness};
      } else if (pass == 0) {
        q.program = g_gpuDevice.programs[PROGRAM_PASS_0];
        q.uniforms[1] = {"VT_AlphaVal", static_cast<float>(opacity) / 256.0f};
        // The crossfade weight of the second tile: a factor of 128 gives 0.5.
        q.uniforms[2] = {"VT_FadeVal", static_cast<float>(layer->secondLayerFactor) / 256.0f};
      } else {
        q.program = g_gpuDevice.programs[g_states.program];
      }
      if (plat::DrawQuad(q) != 0) {
        plat::Record("GpuLog", "DrawPrimitiveUP failed");
        result = -1;
        break;
      }
    }
    top += layer->tileRowHeights[r];
  }
  return result;
}

int32_t DrawLayerTreeGpu(ObjectNode* node) {
  LayerRecord* self = RecordOf(node);
  // A node with no record or no pixels draws nothing, its children included.
  if (self == nullptr || self->pixels == nullptr) return 0;
  for (ObjectNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    // A group's children are drawn before the group's own quads, which land on top. A path failure
    // anywhere ends the walk with -1; failed draws do not.
    if (child->isGroup != 0 && DrawLayerTreeGpu(child) < 0) return -1;
    LayerRecord* r = RecordOf(child);
    if (r == nullptr || r->gpuKind == GPU_KIND_NONE || r->visible == 0 || r->pixels == nullptr) continue;
    // A player is rendered into its tile first, then drawn like any other layer.
    if (r->gpuKind == GPU_KIND_PLAYER && MotionPluginAvailable()) DrawMotionPlayer(r);
    LayerRecord* mask = nullptr;
    LayerRecord* second = nullptr;
    if (!FindNamedLayer(r->maskName, &mask) || !FindNamedLayer(r->secondLayerName, &second)) return -1;
    DrawLayerQuads(r, mask, second, 1, r->blendMode);
  }
  return 0;
}

void ReadBackRenderTarget(const GpuTexture* surface, uint8_t* dst, int32_t width, int32_t height) {
  plat::GpuLock lock;
  // Nothing is read for null output or non-positive sizes.
  if (dst == nullptr || width <= 0 || height <= 0) return;
  if (plat::GetRenderTargetData(surface != nullptr ? surface->name : 0, dst, width, height) != 0) {
    plat::Record("GpuLog", "GetRenderTargetData failed");
    return;
  }
  if (g_captureSaturation != 128) {
    const PictureView picture = Picture(dst, width, height);
    SaturateRect({picture, picture, {0, 0, width - 1, height - 1}}, g_captureSaturation);
  }
  if (g_captureColourTone != 0x808080) {
    uint8_t tables[3][256];
    for (int c = 0; c < 3; ++c) {
      // Tone byte c (lowest first) drives pixel byte c. Above 128 a value moves toward 255: t 192
      // and v 100 give 100 + (155 * 64 >> 7) = 177. Below 128 it moves toward 0: t 64 gives 100 -
      // (100 * 64 >> 7) = 50.
      const int32_t t = (g_captureColourTone >> (8 * c)) & 0xff;
      for (int32_t v = 0; v < 256; ++v) {
        int32_t out = v;
        if (t > 128) out = v + ((255 - v) * (t - 128) >> 7);
        if (t < 128) out = v - (v * (128 - t) >> 7);
        tables[c][v] = static_cast<uint8_t>(std::clamp(out, 0, 255));
      }
    }
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
      // Byte 3, alpha, is left as read.
      for (int c = 0; c < 3; ++c) dst[i * 4 + c] = tables[c][dst[i * 4 + c]];
    }
  }
}

// Always returns 0; each failure only skips the frame.
int32_t RenderSceneGpu() {
  LayerRecord* capture = g_sceneCaptureLayer;
  if (capture == nullptr) return 0;
  plat::GpuLock lock;
  if (!g_gpuDevice.device) return 0;
  const int32_t level = plat::TestCooperativeLevel();
  // A lost device or a pending request makes the device again. Motion state is saved and its
  // players and driver released before the release, then rebuilt and replayed after it.
  if (level == plat::GPU_DEVICE_NOT_RESET || g_deviceResetRequest != 0) {
    g_deviceResetRequest = 0;
    if (MotionPluginAvailable()) {
      SnapshotEmoteState();
      ReleaseEmotePlayers();
      ReleaseEmoteDriver();
    }
    if (RecreateDeviceAndReload() != 0) return 0;
    if (MotionPluginAvailable()) {
      InitEmoteTransforms();
      ReplayEmoteState();
    }
    g_sceneChanged = 1;
  }
  if (!BeginDrawing(nullptr)) return 0;
  ObjectNode* root = MainWindow().shownLayer;
  if (root != nullptr) DrawLayerTreeGpu(root);
  EndEffect();
  const WindowRecord& main = MainWindow();
  // A capture layer that does not match the screen is not read into. The box names each size pair
  // once, and repeat frames skip it quietly.
  if (capture->width != main.logicalWidth || capture->height != main.logicalHeight) {
    const int32_t pair[4] = {capture->width, capture->height, main.logicalWidth, main.logicalHeight};
    if (std::equal(pair, pair + 4, g_sizeBoxShown)) return 0;
    std::copy_n(pair, 4, g_sizeBoxShown);
    ShowMessageBox("", SysText("転送先バッファとオフスクリーンバッファのサイズが異なります。\r\n(%d, %d) --- (%d, %d)"),
                   capture->width, capture->height, main.logicalWidth, main.logicalHeight);
    return 0;
  }
  ReadBackRenderTarget(nullptr, capture->pixels, capture->width, capture->height);
  return 0;
}

int32_t PasteLayerTilesGpu(ObjectNode* source, ObjectNode* target) {
  LayerRecord* s = RecordOf(source);
  LayerRecord* t = RecordOf(target);
  if (s == nullptr || t == nullptr || s->pixels == nullptr) return -1;
  plat::GpuLock lock;
  // The shared upload record tells BuildTextureTiles the source pixels, the tiles' owner and the
  // target's centre, size, mode and caps; it stays set after the call.
  TileUpload& u = g_gpuDevice.upload;
  u.width = t->width;
  u.height = t->height;
  u.centreX = static_cast<float>(t->centreX);
  u.centreY = static_cast<float>(t->centreY);
  u.mode = t->tileUploadMode;
  u.capWidth = t->tileCapWidth;
  u.capHeight = t->tileCapHeight;
  u.source = s;
  u.owner = t;
  // Missing records or missing source pixels give -1; otherwise this returns BuildTextureTiles's
  // result.
  return BuildTextureTiles(1);
}

int32_t CaptureSceneGpu(ObjectNode* source, ObjectNode* target) {
  LayerRecord* s = RecordOf(source);
  LayerRecord* t = RecordOf(target);
  if (s == nullptr || t == nullptr) return 0;
  plat::GpuLock lock;
  // Needs the device and its back buffer; without them nothing happens and 0 is returned.
  if (!g_gpuDevice.device || g_gpuDevice.backBuffer == 0) return 0;
  if (!BeginDrawing(g_gpuDevice.captureTexture)) return 0;
  // Only the source layer is drawn, with no mask or second layer, into the capture texture; then
  // the default target is bound again.
  DrawLayerQuads(s, nullptr, nullptr, 1, s->blendMode);
  EndEffect();
  plat::SetRenderTarget(0);
  const WindowRecord& main = MainWindow();
  const int32_t w = main.logicalWidth;
  const int32_t h = main.logicalHeight;
  // The old picture goes in every case; a failed buffer leaves none.
  std::free(t->pixels);
  t->pixels = nullptr;
  // The new buffer has the screen's size, not the source's. If allocation fails, the target is
  // left without pixels and is not marked dirty.
  uint8_t* pixels = AllocImageBuffer(nullptr, w, h, nullptr);
  if (pixels == nullptr) return 0;
  t->pixels = pixels;
  t->width = w;
  t->height = h;
  MarkLayerDirty(target);
  ReadBackRenderTarget(g_gpuDevice.captureTexture, t->pixels, w, h);
  return 0;
}

int32_t RefreshSubtreeTextures(ObjectNode* node, int32_t mode) {
  if (node == nullptr) return 0;
  for (ObjectNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    // Same order as DrawLayerTreeGpu: a group's children come before the group. A failed upload
    // stops the walk with -1.
    if (child->isGroup != 0 && RefreshSubtreeTextures(child, mode) < 0) return -1;
    if (!RefreshLayer(RecordOf(child), mode)) return -1;
  }
  return 0;
}

int32_t RecreateDeviceAndReload() {
  plat::GpuLock lock;
  plat::Record("RecreateDeviceAndReload", "");
  // Everything of the old device is released before the new one is made.
  ReleaseRenderTargets();
  ReleaseDirect3D();
  // On failure the settings switch to CPU drawing: no filter, bilinear scaling, and neither GPU
  // composition nor GPU presentation. The -1 makes the caller skip the frame.
  if (InitDirect3D() != 0) {
    ReleaseDirect3D();
    g_presentFilter = 0;
    g_bilinearScaling = 1;
    g_gpuCompose = 0;
    g_gpuPresent = 0;
    ShowMessageBox("", "%s", SysText("GPU描画が出来ませんでした。CPU描画に移行します。"));
    return -1;
  }
  ObjectNode* root = MainWindow().shownLayer;
  // Only the shown tree is reloaded; its tiles are cut again from each layer's pixels or reloaded
  // file.
  if (root != nullptr) RefreshSubtreeTextures(root, 2);
  return 0;
}

void ResetGpuPass() {
  // With -1 stored, the next size mismatch shows its box again.
  std::fill_n(g_sizeBoxShown, 4, -1);
  g_captureSaturation = 128;
  g_captureColourTone = 0x808080;
  ResetDrawStates();
}

}  // namespace vt
