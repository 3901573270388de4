// Finding a layer by the path a script gives: the path resolved against the
// current layer folder and looked up under the layer root, in one call for
// every command that names a layer.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ObjectNode;

// The layer node a path names against the current layer folder. A path with
// a trailing '/' names a group; a plain name is looked up with plainMode
// (FindNodeByPath's mode: 0 plain layers only, 2 either kind). When given,
// resolved (PATH_BUFFER_SIZE bytes) takes the absolute path (empty when the
// path does not resolve) and *mode what resolving answered (-1 the path
// does not resolve, 0 a plain name, 1 a group). Null when the path does not
// resolve or names no node.
ObjectNode* FindLayer(const char* path, char* resolved = nullptr, int8_t* mode = nullptr, int8_t plainMode = 0);
// The record of the layer FindLayer(path) finds; null when it finds none.
LayerRecord* FindLayerRecord(const char* path);

}  // namespace vt
