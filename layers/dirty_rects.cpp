/*
 * Marks layer areas dirty for the compositor in two ways. MarkLayerDirty walks up the tree and
 * adds each node's extent, as placed in its parent, to that parent's dirty rectangle.
 * MarkLayerRectDirty marks every record on the way up wholly dirty. Both set needsCompose, count
 * marks in dirtyMarkCount and widen a rectangle that is already open rather than replace it.
 */
#include "layers/dirty_rects.h"

#include <algorithm>
#include <cstdint>

#include "layers/layer_record.h"
#include "script/object_tree.h"

namespace vt {

namespace {

LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

// Starts a fresh dirty rectangle, or widens the current one.
void AddDirtyRect(LayerRecord* q, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // The rectangle is widened only while a mark is counted and dirty is still set; otherwise the
  // stored coordinates are replaced, and the count still goes up.
  if (q->dirtyMarkCount != 0 && q->dirty != 0) {
    q->dirtyRect.x1 = std::min(q->dirtyRect.x1, x1);
    q->dirtyRect.y1 = std::min(q->dirtyRect.y1, y1);
    q->dirtyRect.x2 = std::max(q->dirtyRect.x2, x2);
    q->dirtyRect.y2 = std::max(q->dirtyRect.y2, y2);
    return;
  }
  q->dirtyRect = {x1, y1, x2, y2};
  q->dirty = 1;
  ++q->dirtyMarkCount;
}

}  // namespace

int MarkLayerDirty(ObjectNode* node) {
  for (ObjectNode* p = node; p != nullptr && p->parent != nullptr; p = p->parent) {
    const LayerRecord* child = RecordOf(p);
    LayerRecord* q = RecordOf(p->parent);
    if (child == nullptr || q == nullptr) break;
    // Positions count with their low 32 bits.
    const int64_t x = static_cast<int32_t>(child->x);
    const int64_t y = static_cast<int32_t>(child->y);
    const int64_t right = x + child->width - 1;
    const int64_t bottom = y + child->height - 1;
    // Example: a child at x 630, width 20, in a parent 640 wide spans 630..649 and is marked
    // unclipped; at x 640 it lies outside and is skipped, yet the walk goes on to the grandparent.
    if (x >= q->width || y >= q->height || right < 0 || bottom < 0) continue;
    q->needsCompose = 1;
    AddDirtyRect(q, x, y, right, bottom);
  }
  return 0;
}

void MarkLayerRectDirty(ObjectNode* node) {
  for (ObjectNode* p = node; p != nullptr; p = p->parent) {
    LayerRecord* record = RecordOf(p);
    if (record == nullptr) break;
    record->needsCompose = 1;
    const int64_t right = static_cast<int64_t>(record->width) - 1;
    const int64_t bottom = static_cast<int64_t>(record->height) - 1;
    // Unlike AddDirtyRect, an open count widens the rectangle even when dirty is 0.
    if (record->dirtyMarkCount == 0) {
      record->dirtyRect = {0, 0, right, bottom};
      record->dirty = 1;
      record->dirtyMarkCount = 1;
    } else {
      record->dirtyRect.x1 = std::min<int64_t>(record->dirtyRect.x1, 0);
      record->dirtyRect.y1 = std::min<int64_t>(record->dirtyRect.y1, 0);
      record->dirtyRect.x2 = std::max(record->dirtyRect.x2, right);
      record->dirtyRect.y2 = std::max(record->dirtyRect.y2, bottom);
      record->dirty = 1;
      ++record->dirtyMarkCount;
    }
  }
}

}  // namespace vt
