/*
 * Creates, shares and frees the layer records held as node payloads. A record starts with refCount
 * 1 from AttachNewLayerRecord or CreateLayer, and AttachLayerRecord adds one per further node.
 * ReleaseLayerRecord and DestroyNode each drop one, and the last reference frees the record and
 * all it owns through FreeLayerRecord. Releasing textures, motion players and message-window use
 * goes through hooks installed by the Set* functions; while a hook is null, its step is skipped.
 * DestroyNode clears the node's children and the windows' references to it before unlinking it.
 */
#include "layers/layer_record.h"

#include <cstdlib>

#include "common/errors.h"
#include "common/message_box.h"
#include "common/render_flags.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "layers/dirty_rects.h"
#include "pixels/memory.h"
#include "platform/core/pages.h"
#include "script/object_tree.h"

namespace vt {

// A null table returns at once, and the pointer is cleared afterwards, so a second call does
// nothing; free ignores empty frame slots.
void FreeGifFrames(LayerRecord* record) {
  if (record->gifFrames == nullptr) return;
  for (int i = 0; i < GIF_FRAME_TABLE_SIZE; ++i) std::free(record->gifFrames[i]);
  std::free(record->gifFrames);
  record->gifFrames = nullptr;
}

namespace {

// Set by the Set* functions below; none is called while it is null.
LayerWork g_textureRelease = nullptr;
LayerWork g_motionPlayerRelease = nullptr;
bool (*g_motionPluginLoaded)() = nullptr;
void (*g_messageTargetRelease)(ObjectNode* node) = nullptr;

// Everything the record owns, then the record.
void FreeLayerRecord(LayerRecord* record) {
  if (g_textureRelease != nullptr) g_textureRelease(record);
  std::free(record->pixels);
  std::free(record->maskName);
  std::free(record->secondLayerName);
  std::free(record->imageFileName);
  FreeLayerExtraData(record);
  FreeGifFrames(record);
  // The player is released, and the scene marked changed, only when the query hook exists and
  // reports the plugin loaded.
  if (g_motionPluginLoaded != nullptr && g_motionPluginLoaded()) {
    ReleaseMotionPlayer(record);
    g_sceneChanged = 1;
  }
  std::free(record->motionVariables);
  std::free(record->motionMainTimeline);
  std::free(record->motionSubTimeline);
  record->gpuKind = GPU_KIND_NONE;
  // Clearing the capture pointer keeps it from naming the freed record.
  if (g_sceneCaptureLayer == record) g_sceneCaptureLayer = nullptr;
  std::free(record);
}

// The four windows forget the node; the record keeps its shown byte only
// while a window still shows another node that holds it.
void ForgetShownNode(ObjectNode* node, LayerRecord* record) {
  // Example: nodes A and B share a record and window 0 shows B; destroying A leaves windowShown at
  // 1, while destroying B alone clears it.
  uint8_t stillShown = 0;
  for (WindowRecord& window : g_windows) {
    if (window.shownLayer == node) window.shownLayer = nullptr;
    if (window.shownLayer != nullptr && window.shownLayer->payload == record) stillShown = 1;
  }
  record->windowShown = stillShown;
}

}  // namespace

LayerRecord* AttachNewLayerRecord(ObjectNode* node) {
  if (node == nullptr) return nullptr;
  auto* record = static_cast<LayerRecord*>(AllocateZeroed(sizeof(LayerRecord)));
  if (record != nullptr) {
    record->maskName = static_cast<char*>(AllocateZeroed(LAYER_TEXT_SIZE));
    record->secondLayerName = static_cast<char*>(AllocateZeroed(LAYER_TEXT_SIZE));
    record->imageFileName = static_cast<char*>(AllocateZeroed(LAYER_TEXT_SIZE));
    // If any one of the three blocks failed, all parts are freed (free ignores null), so no
    // half-built record is attached.
    if (record->maskName == nullptr || record->secondLayerName == nullptr || record->imageFileName == nullptr) {
      std::free(record->maskName);
      std::free(record->secondLayerName);
      std::free(record->imageFileName);
      std::free(record);
      record = nullptr;
    }
  }
  if (record == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  // opacity 256 is full, scale 10000 is 100% in 1/100 percent, and saturation 128 and tone
  // 0x808080 are neutral.
  record->visible = 1;
  record->opacity = 256;
  record->width = 1;
  record->height = 1;
  record->progress = 256;
  record->scaleX = 10000;
  record->scaleY = 10000;
  record->saturation = 128;
  record->colourTone = 0x808080;
  record->motionValue1 = 1.0f;
  record->motionValue2 = 1.0f;
  record->motionValue3 = 1.0f;
  record->motionSwitch = 1;
  record->refCount = 1;
  node->payload = record;
  return record;
}

void AttachLayerRecord(ObjectNode* node, LayerRecord* record) {
  if (node == nullptr || record == nullptr) return;
  node->payload = record;
  ++record->refCount;
}

LayerRecord* AttachSharedRecord(ObjectNode* node, LayerRecord* record) {
  if (node == nullptr) return nullptr;
  AttachLayerRecord(node, record);
  return record;
}

LayerRecord* CreateLayer(const char* path, int32_t width, int32_t height, int64_t order) {
  ObjectNode* node = CreateNode(g_layerRoot, path, order, 1);
  if (node == nullptr) return nullptr;
  LayerRecord* record = AttachNewLayerRecord(node);
  if (record == nullptr) return nullptr;
  record->width = width;
  record->height = height;
  // The record is already the node's payload here, so on this failure the node keeps a sized
  // record with null pixels.
  if (width > LAYER_MAX_SIDE || height > LAYER_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), width, height);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  // The image, one spare row and 4 spare bytes, all cleared: the scalers
  // read the spare bytes at weight 0.
  uint8_t* pixels = nullptr;
  // Example: 100 x 50 gives row 400 and 400 * 50 + 400 + 4 = 20404 bytes. A negative side skips
  // allocation, and that case is reported below as out of memory.
  if (width >= 0 && height >= 0) {
    const size_t row = static_cast<size_t>(width) * 4;
    const size_t bytes = row * static_cast<size_t>(height) + row + 4;
    pixels = static_cast<uint8_t*>(AllocateZeroed(bytes));
    // Drawn whole at the first compose: the pages are made present in one
    // go rather than faulted in one by one.
    plat::PrefaultPages(pixels, bytes);
  }
  if (pixels == nullptr) {
    ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, "");
    return nullptr;
  }
  // Any buffer the record already held is dropped before the new one is attached.
  std::free(record->pixels);
  record->pixels = pixels;
  record->wholeDirty = 1;
  record->dirty = 1;
  // The rectangle is inclusive, so it spans columns 0..width-1 and rows 0..height-1.
  record->dirtyRect = {0, 0, static_cast<int64_t>(width) - 1, static_cast<int64_t>(height) - 1};
  MarkLayerRectDirty(node);
  return record;
}

void SetLayerTextureRelease(LayerWork release) { g_textureRelease = release; }

void SetMotionPlayerRelease(LayerWork release) { g_motionPlayerRelease = release; }

void SetMotionPluginQuery(bool (*loaded)()) { g_motionPluginLoaded = loaded; }

void SetMessageTargetRelease(void (*release)(ObjectNode* node)) { g_messageTargetRelease = release; }

void ReleaseMotionPlayer(LayerRecord* layer) {
  if (g_motionPlayerRelease != nullptr) g_motionPlayerRelease(layer);
}

void ReleaseLayerRecord(LayerRecord* record) {
  // A count already at 0 or below is ignored, so an extra release cannot free the record twice.
  if (record == nullptr || record->refCount <= 0) return;
  if (--record->refCount == 0) FreeLayerRecord(record);
}

void DestroyNode(ObjectNode* node) {
  if (node == nullptr) return;
  // A group's children would be unreachable once it is gone.
  FreeChildren(node);
  auto* record = static_cast<LayerRecord*>(node->payload);
  if (record != nullptr) {
    ForgetShownNode(node, record);
    record->messageTarget = 0;
  }
  if (g_messageTargetRelease != nullptr) g_messageTargetRelease(node);
  UnlinkNode(node);
  // When other nodes still hold the record, only the count drops; the shell is freed either way.
  if (record != nullptr && record->refCount > 0) {
    if (--record->refCount == 0) {
      FreeLayerRecord(record);
      node->payload = nullptr;
    }
  }
  FreeNodeShell(node);
}

void FreeChildren(ObjectNode* node) {
  if (node == nullptr) return;
  while (node->firstChild != nullptr) DestroyNode(node->firstChild);
}

void FreeSubtreeAndNode(ObjectNode* node) {
  FreeChildren(node);
  DestroyNode(node);
}

void FreeLayerExtraData(LayerRecord* record) {
  if (record == nullptr || record->imageSheet == nullptr) return;
  std::free(record->imageSheet->data);
  std::free(record->imageSheet);
  record->imageSheet = nullptr;
}

}  // namespace vt
