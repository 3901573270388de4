// Layers by path for the layer tests: the node under the layer root and
// its record (null when either is missing).
#pragma once
#include <cstdint>

#include "layers/layer_record.h"
#include "script/object_tree.h"

namespace vt::test {

inline LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}
inline ObjectNode* Layer(const char* path, int8_t mode = 2) { return FindNodeByPath(g_layerRoot, path, mode); }

}  // namespace vt::test
