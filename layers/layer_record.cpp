#include "layers/layer_record.h"

#include <cstdlib>

#include "layers/memory.h"
#include "runtime/errors.h"
#include "runtime/object_tree.h"

namespace vt {

ObjectNode* CreateLayer(ObjectNode* root, const char* path, int32_t width, int32_t height, int64_t priority,
                        int8_t isGroup) {
  ObjectNode* node = CreateNode(root, path, priority, isGroup);
  if (node == nullptr) return nullptr;
  auto* record = static_cast<LayerRecord*>(AllocateZeroed(sizeof(LayerRecord)));
  if (record == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return node;
  }
  record->width = width;
  record->height = height;
  record->isGroup = static_cast<uint8_t>(isGroup != 0);
  AttachLayerRecord(node, record);
  return node;
}

LayerRecord* AttachLayerRecord(ObjectNode* node, LayerRecord* record) {
  if (node == nullptr || record == nullptr) return nullptr;
  node->payload = record;
  ++record->refCount;
  return record;
}

LayerRecord* AttachSharedRecord(ObjectNode* node, LayerRecord* record) {
  if (node == nullptr) return nullptr;
  return AttachLayerRecord(node, record);
}

void ReleaseLayerRecord(LayerRecord* record) {
  if (record != nullptr && --record->refCount <= 0) std::free(record);
}

}  // namespace vt
