#include "layers/compositor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "common/render_flags.h"
#include "common/window_record.h"
#include "layers/dirty_rects.h"
#include "layers/layer_record.h"
#include "pixels/blend.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"
#include "script/object_tree.h"

namespace vt {

ClipBlock g_clipBlock = {};
CompositorCounts g_compositorCounts = {};
int64_t g_drawingChunkPixels = DRAWING_CHUNK_PIXELS;

namespace {

int32_t (*g_gpuScenePass)() = nullptr;

LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

bool IsGroup(const ObjectNode* node) { return node->isGroup != 0; }

// Groups that are not composed this frame (they lie under an opaque cover)
// keep their changes: every dirty group at or below node is composed whole
// when it is next drawn, as the reset of the frame forgets its rectangle.
void KeepChangesOfCoveredGroups(ObjectNode* node) {
  LayerRecord* r = RecordOf(node);
  if (r == nullptr || !IsGroup(node)) return;
  if (r->dirty != 0) r->changedUnderCover = 1;
  for (ObjectNode* c = node->firstChild; c != nullptr; c = c->nextSibling) KeepChangesOfCoveredGroups(c);
}

// The drawing of one group's dirty rectangle, run as one job over its rows
// in chunks: each row of a chunk is cleared first (when nothing covers the
// rectangle), then every drawn child's part of the chunk in painter's
// order. Each kernel call gets the row, the columns and the arguments it
// would get in a job of its own, so the bytes are the same however the
// rows are split; a chunk's rows stay in the cache from one child to the
// next.
struct GroupDrawing {
  LayerRecord* group = nullptr;
  int32_t firstRow = 0;  // the dirty rectangle's rows [firstRow, endRow)
  int32_t endRow = 0;
  int32_t clearX = 0;             // columns cleared in each row
  int32_t clearWidth = 0;         // 0: no clear
  std::vector<WorkerJob> blends;  // one blend job per child, in order
  bool masked = false;            // a blend reads RuleRampTable
};

void DrawGroupRows(const void* plan, int32_t firstRow, int32_t endRow) {
  const auto& drawing = *static_cast<const GroupDrawing*>(plan);
  LayerRecord* g = drawing.group;
  // Rows outside the group are never touched, whatever the plan says.
  firstRow = std::max(firstRow, 0);
  endRow = std::min(endRow, g->height);
  if (drawing.clearWidth > 0 && drawing.clearX >= 0 && drawing.clearX + drawing.clearWidth <= g->width) {
    for (int32_t y = firstRow; y < endRow; ++y) {
      g_pixelOps.ClearBytes(g->pixels + (static_cast<size_t>(y) * g->width + drawing.clearX) * 4,
                            static_cast<size_t>(drawing.clearWidth) * 4);
    }
  }
  for (const WorkerJob& blend : drawing.blends) {
    // The child's clip rows that fall on these destination rows.
    WorkerJob part = blend;
    part.firstRow = std::max(0, firstRow - blend.destinationY);
    part.endRow = std::min(blend.endRow, endRow - blend.destinationY);
    if (part.firstRow < part.endRow) RunWorkerJob(&part);
  }
}

// Runs the drawing gathered so far and starts an empty one.
void RunDrawing(GroupDrawing* drawing) {
  if (drawing->blends.empty() && drawing->clearWidth == 0) return;
  int64_t pixels = 1 + int64_t{drawing->clearWidth} * (drawing->endRow - drawing->firstRow);
  for (const WorkerJob& blend : drawing->blends)
    pixels += std::max<int64_t>(0, int64_t{blend.clipWidth} * blend.endRow);
  const int32_t rows = std::max(1, drawing->endRow - drawing->firstRow);
  WorkerJob job{};
  job.type = JOB_ROW_BANDS;
  job.rowBand = DrawGroupRows;
  job.rowPlan = drawing;
  const int64_t chunk = std::max<int64_t>(1, g_drawingChunkPixels);
  job.chunkRows = static_cast<int32_t>(std::clamp<int64_t>(chunk * rows / pixels, 1, rows));
  SubmitWorkerJob(job, drawing->firstRow, drawing->endRow);
  drawing->blends.clear();
  drawing->clearWidth = 0;
  drawing->masked = false;
}

// The child may start the drawing: an opaque, plainly blended layer with
// pixels that covers the whole dirty rectangle.
bool CoversOpaquely(const LayerRecord& k, const LayerRect& d) {
  if (k.visible != 1 || k.blendMode != BLEND_NORMAL || k.opacity != 256 || k.hasAlpha != 0) return false;
  if (k.maskName != nullptr && k.maskName[0] != '\0' && k.progress != 256) return false;
  if (k.pixels == nullptr || k.gpuKind != GPU_KIND_NONE) return false;
  const int64_t x = static_cast<int32_t>(k.x);
  const int64_t y = static_cast<int32_t>(k.y);
  return x <= d.x1 && y <= d.y1 && x + k.width - 1 >= d.x2 && y + k.height - 1 >= d.y2;
}

// Adds child K of group G to G's drawing over its dirty rectangle: 0, or -1
// after a mask error.
int32_t DrawChild(GroupDrawing* drawing, LayerRecord* g, const ObjectNode* childNode, LayerRecord* k) {
  const LayerRect& d = g->dirtyRect;
  const int64_t x = static_cast<int32_t>(k->x);
  const int64_t y = static_cast<int32_t>(k->y);
  const bool masked = k->maskName != nullptr && k->maskName[0] != '\0';
  if (k->visible == 0 || k->opacity == 0 || (masked && k->progress == 0)) return 0;
  if (x > d.x2 || y > d.y2 || x + k->width <= d.x1 || y + k->height <= d.y1) return 0;
  if (k->gpuKind != GPU_KIND_NONE || k->width <= 0 || k->height <= 0) return 0;

  int32_t overhang = 0;
  if (x < d.x1) overhang += OVERHANG_LEFT;
  if (y < d.y1) overhang += OVERHANG_TOP;
  if (x + k->width - 1 > d.x2) overhang += OVERHANG_RIGHT;
  if (y + k->height - 1 > d.y2) overhang += OVERHANG_BOTTOM;
  ClipLayerRect(g, k, overhang);

  // The rule mask: a layer of the current folder; a mask that does not
  // exist, or has no pixels, is no mask.
  LayerRecord* mask = nullptr;
  if (masked) {
    char resolved[PATH_BUFFER_SIZE];
    if (ResolvePath(resolved, k->maskName, g_layerFolder, 0) < 0) return -1;
    mask = RecordOf(FindNodeByPath(g_layerRoot, resolved, 0));
    if (mask != nullptr && mask->pixels == nullptr) mask = nullptr;
  }
  if (k->pixels == nullptr) return 0;

  int32_t type = k->hasAlpha == 1 ? JOB_BLEND_ALPHA : JOB_BLEND;
  if (mask != nullptr && k->progress < 256) {
    if (mask->width != k->width || mask->height != k->height) {
      ReportErrorFormat(ERROR_MASK_SIZE, 1, childNode->name != nullptr ? childNode->name : "", k->width, k->height,
                        k->maskName, mask->width, mask->height);
      return -1;
    }
    // Written before the workers start, read by them only: a drawing holds
    // one masked child at most.
    if (drawing->masked) RunDrawing(drawing);
    BuildRuleRamp(k->progress, k->softness, k->opacity);
    drawing->masked = true;
    type = k->hasAlpha == 1 ? JOB_BLEND_MASK_ALPHA : JOB_BLEND_MASK;
  } else {
    mask = nullptr;
  }
  ++g_compositorCounts.blendJobs;
  const ClipBlock& c = g_clipBlock;
  const WorkerJob blend = BlendJob(type, g, k, mask, c);
  // A child that reads the group's own pixels (a mask naming the group)
  // sees every child below it drawn, and nothing above.
  const bool readsGroup = k->pixels == g->pixels || (mask != nullptr && mask->pixels == g->pixels);
  if (readsGroup) RunDrawing(drawing);
  drawing->blends.push_back(blend);
  if (readsGroup) RunDrawing(drawing);
  return 0;
}

}  // namespace

void SetGpuScenePass(int32_t (*pass)()) { g_gpuScenePass = pass; }

WorkerJob BlendJob(int32_t type, LayerRecord* destination, const LayerRecord* source, const LayerRecord* mask,
                   const ClipBlock& clip) {
  WorkerJob job{};
  job.type = type;
  job.clipWidth = clip.width;
  job.sourceX = clip.sourceX;
  job.sourceY = clip.sourceY;
  job.destinationX = clip.destX;
  job.destinationY = clip.destY;
  if (destination != nullptr) {
    job.destination = destination->pixels;
    job.destinationPictureWidth = destination->width;
    job.destinationPictureHeight = destination->height;
  }
  if (source != nullptr) {
    job.source = source->pixels;
    job.sourcePictureWidth = source->width;
    job.sourcePictureHeight = source->height;
    job.blendMode = source->blendMode;
    job.opacity = source->opacity;
    job.progress = source->progress;
    job.softness = source->softness;
  }
  if (mask != nullptr) {
    job.maskPixels = mask->pixels;
    job.maskWidth = mask->width;
    job.maskHeight = mask->height;
  }
  job.endRow = clip.rows;
  return job;
}

void MergeUpdateRect(LayerRecord* r) {
  if (r->dirty != 0) {
    r->updateRect.x1 = std::min(r->updateRect.x1, r->dirtyRect.x1);
    r->updateRect.y1 = std::min(r->updateRect.y1, r->dirtyRect.y1);
    r->updateRect.x2 = std::max(r->updateRect.x2, r->dirtyRect.x2);
    r->updateRect.y2 = std::max(r->updateRect.y2, r->dirtyRect.y2);
  }
  if (r->wholeDirty != 0) {
    r->wholeDirty = 0;
    r->updateRect = {0, 0, static_cast<int64_t>(r->width) - 1, static_cast<int64_t>(r->height) - 1};
  }
}

void CommitLayerChanges(ObjectNode* first) {
  for (ObjectNode* node = first; node != nullptr; node = node->nextSibling) {
    LayerRecord* r = RecordOf(node);
    if (r != nullptr) {
      bool changed = false;
      if (r->pendingVisibleSet != 0) {
        r->pendingVisibleSet = 0;
        if (r->pendingVisible != r->visible) {
          r->visible = r->pendingVisible;
          changed = true;
        }
      }
      if (r->pendingOpacitySet != 0) {
        r->pendingOpacitySet = 0;
        if (r->pendingOpacity != r->opacity) {
          r->opacity = r->pendingOpacity;
          changed = true;
        }
      }
      if (changed) {
        g_sceneChanged = 1;
        MarkLayerDirty(node);
      }
    }
    if (IsGroup(node)) CommitLayerChanges(node->firstChild);
  }
}

int32_t ComposeWindow(WindowRecord* window) {
  const int32_t quit = g_quitRequested.load(std::memory_order_relaxed);
  if (window == nullptr || window->shownLayer == nullptr || window->visible == 0) return quit;
  ObjectNode* rootNode = window->shownLayer;
  LayerRecord* root = RecordOf(rootNode);
  if (root == nullptr || root->visible != 1) return quit;
  if (window == &MainWindow() && g_gpuCompose != 0 && g_sceneChanged != 0) {
    g_sceneChanged = 0;
    root->wholeDirty = 1;
    root->dirty = 1;
    root->dirtyRect = {0, 0, static_cast<int64_t>(root->width) - 1, static_cast<int64_t>(root->height) - 1};
    root->needsCompose = 1;
    CommitLayerChanges(g_layerRoot != nullptr ? g_layerRoot->firstChild : nullptr);
    if (g_gpuScenePass != nullptr) g_gpuScenePass();
  }
  window->paintedBlack = 1;
  if (root->needsCompose == 0) return quit;
  if (ComposeLayerTree(rootNode, 0) < 0) return -1;
  return g_quitRequested.load(std::memory_order_relaxed);
}

int32_t ComposeLayerTree(ObjectNode* groupNode, int32_t asChild) {
  LayerRecord* g = RecordOf(groupNode);
  if (g == nullptr) return 0;
  g->hasAlpha = static_cast<uint8_t>(1 - asChild);
  if (g->pixels == nullptr || g->width <= 0 || g->height <= 0) return 0;
  // Only the dirty rectangle is composed (a layer marked wholly dirty is
  // presented whole, by MergeUpdateRect); a group changed under a cover is
  // composed whole.
  if (g->changedUnderCover != 0) {
    g->changedUnderCover = 0;
    g->dirtyRect = {0, 0, static_cast<int64_t>(g->width) - 1, static_cast<int64_t>(g->height) - 1};
    g->dirty = 1;
  }
  if (g->dirty == 0) return 0;

  LayerRect& d = g->dirtyRect;
  d.x1 = std::clamp<int64_t>(d.x1, 0, g->width - 1);
  d.x2 = std::clamp<int64_t>(d.x2, 0, g->width - 1);
  d.y1 = std::clamp<int64_t>(d.y1, 0, g->height - 1);
  d.y2 = std::clamp<int64_t>(d.y2, 0, g->height - 1);
  MergeUpdateRect(g);
  if (d.x1 > d.x2 || d.y1 > d.y2) return 0;

  // The topmost opaque child over the whole rectangle hides all below it.
  ObjectNode* start = nullptr;
  for (ObjectNode* c = groupNode->lastChild; c != nullptr; c = c->prevSibling) {
    const LayerRecord* k = RecordOf(c);
    if (k != nullptr && CoversOpaquely(*k, d)) {
      start = c;
      break;
    }
  }
  GroupDrawing drawing;
  drawing.group = g;
  drawing.firstRow = static_cast<int32_t>(d.y1);
  drawing.endRow = static_cast<int32_t>(d.y2 + 1);
  if (start == nullptr) {
    drawing.clearX = static_cast<int32_t>(d.x1);
    drawing.clearWidth = static_cast<int32_t>(d.x2 - d.x1 + 1);
    ++g_compositorCounts.clears;
    start = groupNode->firstChild;
  } else {
    for (ObjectNode* c = groupNode->firstChild; c != start; c = c->nextSibling) KeepChangesOfCoveredGroups(c);
  }

  for (ObjectNode* c = start; c != nullptr; c = c->nextSibling) {
    LayerRecord* k = RecordOf(c);
    if (k == nullptr) continue;
    if (IsGroup(c)) {
      // The children below are drawn before the group recomposes, as when
      // each child was a job of its own.
      RunDrawing(&drawing);
      ComposeLayerTree(c, 1);
    }
    if (DrawChild(&drawing, g, c, k) < 0) {
      RunDrawing(&drawing);
      return -1;
    }
  }
  RunDrawing(&drawing);
  return 0;
}

int32_t ComposeLayer(ObjectNode* group, int32_t asChild) { return ComposeLayerTree(group, asChild); }

void ClipLayerRect(const LayerRecord* g, const LayerRecord* k, int32_t overhangCase) {
  if (overhangCase < 0 || overhangCase > 15) return;
  const LayerRect& d = g->dirtyRect;
  const int64_t x = static_cast<int32_t>(k->x);
  const int64_t y = static_cast<int32_t>(k->y);
  int64_t sx = 0, dx = x, w = k->width;
  const bool left = (overhangCase & OVERHANG_LEFT) != 0;
  const bool right = (overhangCase & OVERHANG_RIGHT) != 0;
  if (left && right) {
    sx = d.x1 - x, dx = d.x1, w = d.x2 - d.x1 + 1;
  } else if (left) {
    sx = d.x1 - x, dx = d.x1, w = x + k->width - d.x1;
  } else if (right) {
    w = d.x2 + 1 - x;
  }
  int64_t sy = 0, dy = y, rows = k->height;
  const bool top = (overhangCase & OVERHANG_TOP) != 0;
  const bool bottom = (overhangCase & OVERHANG_BOTTOM) != 0;
  if (top && bottom) {
    sy = d.y1 - y, dy = d.y1, rows = d.y2 - d.y1 + 1;
  } else if (top) {
    sy = d.y1 - y, dy = d.y1, rows = y + k->height - d.y1;
  } else if (bottom) {
    rows = d.y2 + 1 - y;
  }
  g_clipBlock = {static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(dx),
                 static_cast<int32_t>(dy), static_cast<int32_t>(w),  static_cast<int32_t>(rows)};
}

void BuildRuleRamp(int32_t progress, int32_t softness, int32_t opacity) {
  const int32_t p = progress;
  const int32_t k = softness;
  for (int32_t i = 0; i < 256; ++i) {
    int32_t w;
    if (k == 256) {
      w = i < 256 - p ? 0 : 256;
    } else {
      // In 64 bits: a script's softness may be any 32-bit value. Weights of
      // 1 or less all leave the pixel alone, so the floor changes nothing.
      const int64_t raw = ((int64_t{i} * k) >> 1) + int64_t{k >> 1} * p - int64_t{128} * k + p;
      w = static_cast<int32_t>(std::clamp<int64_t>(raw, -65536, 255)) + 1;
    }
    RuleRampTable[i] = (opacity * w) >> 8;
  }
}

void ResetDirtyRects(ObjectNode* first) {
  for (ObjectNode* node = first; node != nullptr; node = node->nextSibling) {
    LayerRecord* r = RecordOf(node);
    if (r != nullptr) {
      r->dirtyMarkCount = 0;
      r->needsCompose = 0;
      r->dirty = 0;
      r->updateRect = EMPTY_UPDATE_RECT;
    }
    if (IsGroup(node)) ResetDirtyRects(node->firstChild);
  }
}

void MarkSceneChanged() { g_sceneChanged = 1; }

void ResetCompositor() {
  g_clipBlock = {};
  g_compositorCounts = {};
  g_drawingChunkPixels = DRAWING_CHUNK_PIXELS;
}

}  // namespace vt
