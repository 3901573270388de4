// The payload of a layer node: its pixels, placement and blending. Shared
// between nodes by reference count.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;

struct LayerRecord {
  int64_t refCount;
  int64_t x;
  int64_t y;
  int32_t width;
  int32_t height;
  uint8_t isGroup;
};

// Makes the layer node at path (a group when isGroup) with a record of the
// given size; returns the node or null after a report.
ObjectNode* CreateLayer(ObjectNode* root, const char* path, int32_t width, int32_t height, int64_t priority,
                        int8_t isGroup);
// Attaches a record to a node, counting the reference.
LayerRecord* AttachLayerRecord(ObjectNode* node, LayerRecord* record);
// The share of the layer command: null for a null node, else
// AttachLayerRecord (two nodes then show the same pixels and properties).
LayerRecord* AttachSharedRecord(ObjectNode* node, LayerRecord* record);
// Drops one reference; frees the record with the last one.
void ReleaseLayerRecord(LayerRecord* record);

}  // namespace vt
