// Dirty rectangles of the layer tree: each visible change of a layer marks
// the area it covers in its ancestors, so that the next frame recomposes
// only that. Rectangles are inclusive, in each layer's own pixels.
#pragma once

namespace vt {

struct ObjectNode;

// Marks the node's rectangle (its position and size in its parent) dirty in
// its parent, that parent's rectangle in the next, and so on up the tree; a
// step whose rectangle lies wholly outside the parent is skipped. The walk
// stops at a node without a record. Returns 0.
int MarkLayerDirty(ObjectNode* node);
// Marks the node itself and each ancestor wholly dirty (each in its own
// pixels), for as long as the nodes have records.
void MarkLayerRectDirty(ObjectNode* node);

}  // namespace vt
