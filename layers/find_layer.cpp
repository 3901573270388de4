/*
 * Resolves a script path against the layer folder and looks it up under the layer root, into a
 * local buffer when the caller wants no copy of the absolute path.
 */
#include "layers/find_layer.h"

#include "script/object_tree.h"

namespace vt {

ObjectNode* FindLayer(const char* path, char* resolved, int8_t* mode, int8_t plainMode) {
  char buffer[PATH_BUFFER_SIZE];
  char* out = resolved != nullptr ? resolved : buffer;
  const int8_t resolvedMode = ResolvePath(out, path, g_layerFolder, 0);
  if (mode != nullptr) *mode = resolvedMode;
  if (resolvedMode < 0) return nullptr;
  // A path resolved as a group is looked up in mode 1, whatever plainMode says.
  return FindNodeByPath(g_layerRoot, out, resolvedMode == 1 ? 1 : plainMode);
}

LayerRecord* FindLayerRecord(const char* path) {
  const ObjectNode* node = FindLayer(path);
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

}  // namespace vt
