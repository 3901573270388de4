#include "layers/commands/layer_set_command.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/globals.h"
#include "common/message_box.h"
#include "common/render_flags.h"
#include "common/sjis.h"
#include "images/image_loader.h"
#include "layers/compositor.h"
#include "layers/dirty_rects.h"
#include "layers/find_layer.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/blend.h"
#include "render/gpu_pass.h"
#include "render/texture_tiles.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/object_tree.h"

namespace vt {

namespace {

constexpr uint32_t OPAQUE_BLACK = 0xff000000u;

LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

const ArgumentEntry* Given(int id) { return GivenArgument(id); }

// The argument's operator applied to current (no limit).
int64_t Assign(const ArgumentEntry* a, int64_t current) {
  return ApplyAssignOperator(a->operatorNumber, current, a->value);
}

// The same, held to min..max whatever the operator: the kernels and tables
// index by these values.
int64_t AssignInRange(const ArgumentEntry* a, int64_t current, int64_t min, int64_t max) {
  return std::clamp(ApplyAssignOperatorClamped(a->operatorNumber, current, a->value, min, max), min, max);
}

// Copies a name into one of the record's text blocks (cut to fit).
void CopyText(char* block, const std::string& text) {
  if (block == nullptr) return;
  const size_t n = std::min(text.size(), LAYER_TEXT_SIZE - 1);
  std::memcpy(block, text.data(), n);
  block[n] = '\0';
}

// Whether a layer of width x height may be made: sides above the limit
// show the oversize box and report 100010, as a side of 0 or less does (a
// picture without pixels) without the box.
bool SizeAllowed(int64_t width, int64_t height) {
  if (width > LAYER_MAX_SIDE || height > LAYER_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), static_cast<int32_t>(width),
                   static_cast<int32_t>(height));
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    return false;
  }
  if (width <= 0 || height <= 0) {
    ReportScriptError(ERROR_OUT_OF_MEMORY, 1);
    return false;
  }
  return true;
}

// A layer buffer of width x height for the command's resizes (the spare
// row and bytes cleared); no memory reports 104030 with the layer's name.
// Null after a report.
uint8_t* NewLayerBuffer(const char* name, int64_t width, int64_t height) {
  if (!SizeAllowed(width, height)) return nullptr;
  const uint64_t size = ImageBufferSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  auto* buffer = static_cast<uint8_t*>(std::malloc(size));
  if (buffer == nullptr) {
    ReportScriptErrorFormat(ERROR_FILE_NO_MEMORY, 1, name, static_cast<int32_t>(width), static_cast<int32_t>(height));
    return nullptr;
  }
  const uint64_t picture = static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height);
  std::memset(buffer + picture, 0, size - picture);
  return buffer;
}

// Marks a layer's area before and after a change of its placement: a
// group's own pixels and its ancestors', a plain layer's area in its
// ancestors.
void MarkArea(ObjectNode* node, bool group) {
  if (group) {
    MarkLayerRectDirty(node);
  } else {
    MarkLayerDirty(node);
  }
}

// Step 12: a group's new width and height. Each given side marks the group
// and is checked; once both are positive the group gets a cleared buffer
// of its size, and is composed from its children at once.
int32_t ResizeGroup(ObjectNode* node, LayerRecord* r) {
  const ArgumentEntry* w = Given(LAYER_ARG_WIDTH);
  const ArgumentEntry* h = Given(LAYER_ARG_HEIGHT);
  if (w == nullptr && h == nullptr) return 0;
  const int64_t width = w != nullptr ? w->value : r->width;
  const int64_t height = h != nullptr ? h->value : r->height;
  MarkLayerRectDirty(node);
  if (width > LAYER_MAX_SIDE || height > LAYER_MAX_SIDE) return SizeAllowed(width, height) ? 0 : -1;
  if (width <= 0 || height <= 0) {
    // Not shown until both sides are positive; the buffer stays.
    r->width = static_cast<int32_t>(std::max<int64_t>(width, INT32_MIN));
    r->height = static_cast<int32_t>(std::max<int64_t>(height, INT32_MIN));
    return 0;
  }
  // The size is stored only with a buffer that holds it.
  uint8_t* pixels = NewLayerBuffer(node->name, width, height);
  if (pixels == nullptr) return -1;
  std::memset(pixels, 0, static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
  std::free(r->pixels);
  r->pixels = pixels;
  r->width = static_cast<int32_t>(width);
  r->height = static_cast<int32_t>(height);
  r->wholeDirty = 1;
  r->dirty = 1;
  r->dirtyRect = {0, 0, width - 1, height - 1};
  MarkLayerRectDirty(node);
  CommitLayerChanges(g_layerRoot != nullptr ? g_layerRoot->firstChild : nullptr);
  return ComposeLayer(node, 1) < 0 ? -1 : 0;
}

// Step 13: a plain layer loaded in this command gets the new size: opaque
// black, with the loaded picture's top-left part copied in.
int32_t ResizePlainLayer(ObjectNode* node, LayerRecord* r) {
  const ArgumentEntry* w = Given(LAYER_ARG_WIDTH);
  const ArgumentEntry* h = Given(LAYER_ARG_HEIGHT);
  if (w == nullptr && h == nullptr) return 0;
  if (Given(LAYER_ARG_IMAGE) == nullptr) {
    ReportScriptError(ERROR_RESIZE_WITHOUT_IMAGE, 1);
    return -1;
  }
  if (w == nullptr || h == nullptr) {
    ReportScriptError(ERROR_RESIZE_NEEDS_BOTH_SIDES, 1);
    return -1;
  }
  MarkLayerDirty(node);
  uint8_t* pixels = NewLayerBuffer(node->name, w->value, h->value);
  if (pixels == nullptr) return -1;
  const auto width = static_cast<int32_t>(w->value);
  const auto height = static_cast<int32_t>(h->value);
  auto* out = reinterpret_cast<uint32_t*>(pixels);
  std::fill(out, out + static_cast<size_t>(width) * static_cast<size_t>(height), OPAQUE_BLACK);
  if (r->pixels != nullptr && r->width > 0 && r->height > 0) {
    const size_t rowBytes = static_cast<size_t>(std::min(width, r->width)) * 4;
    const int32_t rows = std::min(height, r->height);
    for (int32_t y = 0; y < rows; ++y) {
      std::memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                  r->pixels + static_cast<size_t>(y) * static_cast<size_t>(r->width) * 4, rowBytes);
    }
  }
  std::free(r->pixels);
  r->pixels = pixels;
  r->width = width;
  r->height = height;
  MarkLayerDirty(node);
  return 0;
}

// Step 8: every pixel's alpha becomes the blue byte of the same pixel of a
// layer of the same size. A layer that does not exist changes nothing.
int32_t CopyAlphaFrom(LayerRecord* r) {
  const ObjectNode* sourceNode = FindLayer(TextOf(Given(LAYER_ARG_ALPHA_SOURCE)));
  const LayerRecord* source = RecordOf(sourceNode);
  if (source == nullptr) return 0;
  if (source->width != r->width || source->height != r->height) {
    ShowMessageBox("", SysText("レイヤ画像とマスクレイヤ画像のサイズが異なります。"));
    g_quitRequested.store(1, std::memory_order_relaxed);
    return -1;
  }
  if (source->pixels == nullptr || r->pixels == nullptr || r->width <= 0 || r->height <= 0) return 0;
  const size_t count = static_cast<size_t>(r->width) * static_cast<size_t>(r->height);
  for (size_t i = 0; i < count; ++i) r->pixels[4 * i + 3] = source->pixels[4 * i];
  r->hasAlpha = 1;
  return 0;
}

// Sets *field to value; true when it changed.
template <class T>
bool Store(T* field, int64_t value) {
  const T v = static_cast<T>(value);
  if (*field == v) return false;
  *field = v;
  return true;
}

// Step 11: one coordinate in pixels or in 1/100 pixel; the other unit
// follows.
bool MovePixels(ObjectNode* node, bool group, int64_t* pixels, int64_t* hundredths, const ArgumentEntry* a) {
  const int64_t v = Assign(a, *pixels);
  if (v == *pixels) return false;
  MarkArea(node, group);
  *pixels = v;
  *hundredths = static_cast<int64_t>(static_cast<uint64_t>(v) * 100);
  return true;
}

bool MoveHundredths(ObjectNode* node, bool group, int64_t* pixels, int64_t* hundredths, const ArgumentEntry* a) {
  const int64_t v = Assign(a, *hundredths);
  if (v == *hundredths) return false;
  MarkArea(node, group);
  *hundredths = v;
  *pixels = v / 100;
  return true;
}

}  // namespace

// The name is not kept: a re-made GPU device uploads the layer's present
// pixels, which the image commands may have changed since the load.
int32_t LoadLayerImage(LayerRecord* layer, const char* fileName) {
  if (layer == nullptr) return -1;
  if (layer->imageFileName != nullptr) layer->imageFileName[0] = '\0';
  const bool named = fileName != nullptr && fileName[0] != '\0';
  return named ? LoadImageFile(layer, fileName) : SetEmptyImage(layer, fileName);
}

int32_t SwapLayers(ObjectNode* a, ObjectNode* b, int32_t mode) {
  if (a == nullptr || b == nullptr) return 0;
  MarkLayerDirty(a);
  MarkLayerDirty(b);
  SwapOrderKeys(a, b);
  std::swap(a->name, b->name);
  std::swap(a->nameLength, b->nameLength);
  std::swap(a->key, b->key);
  LayerRecord* ra = RecordOf(a);
  LayerRecord* rb = RecordOf(b);
  if (ra == nullptr || rb == nullptr || ra == rb) return 0;
  if (mode == 1 || mode == 2) {
    std::swap(ra->x, rb->x);
    std::swap(ra->y, rb->y);
    std::swap(ra->x100, rb->x100);
    std::swap(ra->y100, rb->y100);
  }
  if (mode == 2) {
    std::swap(ra->visible, rb->visible);
    std::swap(ra->opacity, rb->opacity);
    std::swap(ra->progress, rb->progress);
    std::swap(ra->softness, rb->softness);
    std::swap(ra->blendMode, rb->blendMode);
  }
  return 0;
}

int32_t CmdLayerSet() {
  // 1. Arguments.
  if (EvaluateCommandArguments(SLOT_LAYER_SET) != 0) return -1;

  // 2. The layer: the path with its number, against the current folder.
  std::string path = TextOf(Given(LAYER_ARG_PATH));
  const ArgumentEntry* number = Given(LAYER_ARG_NUMBER);
  if (number != nullptr) path += "." + std::to_string(number->value);
  char resolved[PATH_BUFFER_SIZE];
  int8_t mode = 0;
  ObjectNode* node = FindLayer(path.c_str(), resolved, &mode);
  if (mode < 0) return -1;
  const bool group = mode == 1;
  if (node != nullptr && RecordOf(node) == nullptr) node = nullptr;
  bool changed = false;

  // 3. Order.
  bool hasKey = false;
  int64_t key = 0;
  if (const ArgumentEntry* order = Given(LAYER_ARG_ORDER)) {
    key = ApplyAssignOperatorMin(order->operatorNumber, node != nullptr ? node->priority : 1, order->value, 1);
    hasKey = true;
    if (node != nullptr && SetNodeOrder(node, key) != 0) changed = true;
  } else if (number != nullptr) {
    key = number->value;
    hasKey = true;
  }

  const ArgumentEntry* image = Given(LAYER_ARG_IMAGE);
  const ArgumentEntry* share = Given(LAYER_ARG_SHARE);
  if (node == nullptr && !group) {
    // 4. A new plain layer: it needs a picture or a record to share.
    if (image == nullptr && share == nullptr) {
      if (g_commandOptionFlags[1] == 0) return 0;
      ReportScriptErrorFormat(ERROR_NO_LAYER_TO_SET, 1, path.c_str());
      return -1;
    }
    if (!hasKey) {
      ReportScriptError(ERROR_NEW_LAYER_WITHOUT_ORDER, 1);
      return -1;
    }
    // A shared record is looked for first, so that a missing one leaves no
    // node behind; given both, the share wins and the image loads into it.
    LayerRecord* shared = nullptr;
    if (share != nullptr) {
      const char* name = TextOf(share);
      if (name[0] == '\0') return -1;
      shared = RecordOf(FindLayer(name));
      if (shared == nullptr) {
        ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, name);
        return -1;
      }
    }
    node = CreateNode(g_layerRoot, resolved, key, 0);
    if (node == nullptr) return -1;
    const LayerRecord* attached = shared != nullptr ? AttachSharedRecord(node, shared) : AttachNewLayerRecord(node);
    if (attached == nullptr) {
      DestroyNode(node);
      return -1;
    }
    // The new layer is drawn even when nothing else changes it.
    changed = true;
  } else if (node == nullptr) {
    // 5. A new group: it needs its size and a key.
    if (image != nullptr || share != nullptr) {
      ReportScriptError(ERROR_GROUP_WITH_IMAGE, 1);
      return -1;
    }
    const ArgumentEntry* w = Given(LAYER_ARG_WIDTH);
    const ArgumentEntry* h = Given(LAYER_ARG_HEIGHT);
    if (w == nullptr || h == nullptr || !hasKey) return 0;
    // Refused before a node exists (CreateLayer would leave one behind).
    if (!SizeAllowed(w->value, h->value)) return -1;
    if (CreateLayer(resolved, static_cast<int32_t>(w->value), static_cast<int32_t>(h->value), key) == nullptr)
      return -1;
    node = FindNodeByPath(g_layerRoot, resolved, 1);
    if (RecordOf(node) == nullptr) return -1;
  }
  LayerRecord* r = RecordOf(node);

  // 6. Saturation.
  if (const ArgumentEntry* a = Given(LAYER_ARG_SATURATION)) {
    if (Store(&r->saturation, AssignInRange(a, r->saturation, 0, 256))) changed = true;
  }

  // 7. Image.
  if (image != nullptr) {
    if (group) {
      ReportScriptError(ERROR_GROUP_WITH_IMAGE, 1);
      return -1;
    }
    MarkLayerDirty(node);
    if (LoadLayerImage(r, TextOf(image)) != 0) {
      g_quitRequested.store(1, std::memory_order_relaxed);
      return -1;
    }
    changed = true;
  }

  // 8. Alpha from another layer's blue bytes; a visible change.
  if (Given(LAYER_ARG_ALPHA_SOURCE) != nullptr) {
    if (CopyAlphaFrom(r) != 0) return -1;
    changed = true;
  }

  // 9. Rule mask name.
  if (const ArgumentEntry* mask = Given(LAYER_ARG_MASK)) {
    std::string name = TextOf(mask);
    if (const ArgumentEntry* n = Given(LAYER_ARG_MASK_NUMBER)) name += "." + std::to_string(n->value);
    CopyText(r->maskName, name);
    changed = true;
  }

  // 10. Visibility and opacity wait for the frame's commit.
  if (const ArgumentEntry* a = Given(LAYER_ARG_VISIBLE)) {
    r->pendingVisible = static_cast<uint8_t>(a->value);
    r->pendingVisibleSet = 1;
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_OPACITY)) {
    r->pendingOpacity = static_cast<int16_t>(AssignInRange(a, r->opacity, 0, 256));
    r->pendingOpacitySet = 1;
  }

  // 11. Position, in this order: x, x100, y, y100.
  if (const ArgumentEntry* a = Given(LAYER_ARG_X)) changed |= MovePixels(node, group, &r->x, &r->x100, a);
  if (const ArgumentEntry* a = Given(LAYER_ARG_X100)) changed |= MoveHundredths(node, group, &r->x, &r->x100, a);
  if (const ArgumentEntry* a = Given(LAYER_ARG_Y)) changed |= MovePixels(node, group, &r->y, &r->y100, a);
  if (const ArgumentEntry* a = Given(LAYER_ARG_Y100)) changed |= MoveHundredths(node, group, &r->y, &r->y100, a);

  // 12 and 13. Size.
  if (group) {
    if (ResizeGroup(node, r) != 0) return -1;
  } else if (ResizePlainLayer(node, r) != 0) {
    return -1;
  }

  // 14. Rule progress and softness, blend mode.
  if (const ArgumentEntry* a = Given(LAYER_ARG_PROGRESS)) {
    if (Store(&r->progress, AssignInRange(a, r->progress, 0, 256))) changed = true;
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_SOFTNESS)) {
    if (Store(&r->softness, a->value)) changed = true;
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_BLEND)) {
    // A mode the kernels do not have leaves the layer's mode alone.
    if (a->value >= 0 && a->value < BLEND_MODE_COUNT && Store(&r->blendMode, a->value)) changed = true;
  }

  // 15. Texture tiles, while the GPU composes.
  if (const ArgumentEntry* a = Given(LAYER_ARG_UPLOAD); a != nullptr && a->value == 1 && g_gpuCompose != 0) {
    if (r == nullptr) {
      ShowMessageBox("Error", SysText("CG_TEX エラー."));
      return -1;
    }
    if (r->gpuKind == GPU_KIND_NONE) r->gpuKind = GPU_KIND_TEXTURE;
    const ArgumentEntry* uploadMode = Given(LAYER_ARG_UPLOAD_MODE);
    const auto m = static_cast<int32_t>(uploadMode != nullptr ? uploadMode->value - 1 : 0);
    if (UploadLayerTextures(r, m, TEXTURE_TILE_CAP_WIDTH, TEXTURE_TILE_CAP_HEIGHT) != 0) return -1;
    changed = true;
  }

  // 16. Scene capture, GPU placement, tone, script byte, second layer.
  if (const ArgumentEntry* a = Given(LAYER_ARG_CAPTURE)) {
    if (a->value == 1) g_sceneCaptureLayer = r;
    if (a->value == 0) g_sceneCaptureLayer = nullptr;
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_SCALE_X)) changed |= Store(&r->scaleX, Assign(a, r->scaleX));
  if (const ArgumentEntry* a = Given(LAYER_ARG_SCALE_Y)) changed |= Store(&r->scaleY, Assign(a, r->scaleY));
  float* angles[] = {&r->angleX, &r->angleY, &r->angleZ};
  for (int i = 0; i < 3; ++i) {
    if (const ArgumentEntry* a = Given(LAYER_ARG_ANGLE_X + i)) {
      const float v = static_cast<float>(Assign(a, static_cast<int64_t>(*angles[i])));
      if (v != *angles[i]) {
        *angles[i] = v;
        changed = true;
      }
    }
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_CENTRE_X)) changed |= Store(&r->centreX, Assign(a, r->centreX));
  if (const ArgumentEntry* a = Given(LAYER_ARG_CENTRE_Y)) changed |= Store(&r->centreY, Assign(a, r->centreY));
  if (const ArgumentEntry* a = Given(LAYER_ARG_PLAYER_X)) changed |= Store(&r->playerX, Assign(a, r->playerX));
  if (const ArgumentEntry* a = Given(LAYER_ARG_PLAYER_Y)) changed |= Store(&r->playerY, Assign(a, r->playerY));
  if (const ArgumentEntry* a = Given(LAYER_ARG_USER_VALUE3)) {
    changed |= Store(&r->userValue3, Assign(a, r->userValue3));
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_TONE)) {
    changed |= Store(&r->colourTone, AssignInRange(a, r->colourTone, 0, 0x1000000));
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_USER_BYTE)) changed |= Store(&r->userByte, a->value & 0xff);
  if (const ArgumentEntry* a = Given(LAYER_ARG_SECOND_LAYER)) {
    CopyText(r->secondLayerName, TextOf(a));
    changed = true;
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_SECOND_FACTOR)) {
    changed |= Store(&r->secondLayerFactor, AssignInRange(a, r->secondLayerFactor, 0, 256));
  }
  if (const ArgumentEntry* a = Given(LAYER_ARG_KEEP_BUFFER)) {
    changed |= Store(&r->keepBuffer, AssignInRange(a, r->keepBuffer, 0, 1));
  }

  // 17. The GPU pass now, while the GPU composes.
  if (Given(LAYER_ARG_PRESENT) != nullptr) {
    if (g_gpuCompose != 0) {
      CommitLayerChanges(g_layerRoot != nullptr ? g_layerRoot->firstChild : nullptr);
      RenderSceneGpu();
    }
    changed = true;
  }

  // 18. Script values.
  if (const ArgumentEntry* a = Given(LAYER_ARG_USER_VALUE1)) r->userValue1 = Assign(a, r->userValue1);
  if (const ArgumentEntry* a = Given(LAYER_ARG_USER_VALUE2)) r->userValue2 = Assign(a, r->userValue2);

  // 19. Redraw.
  if (changed) {
    g_sceneChanged = 1;
    MarkLayerDirty(node);
  }
  return 0;
}

}  // namespace vt
