// Layers in save data: a layer's raw bytes for a layer item, and a stored
// layer item put back as a new node. The save command reaches the first
// through the hook of save/save_items.h, the load command calls the second.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

struct LayerRecord;
struct ObjectNode;

// The raw bytes of a layer, appended to out. Their length. Throws
// std::length_error for an image too large for the format.
size_t SerializeLayer(std::vector<uint8_t>& out, const LayerRecord& layer);
// Replaces the layer node by a new node of the same name with the size and
// pixels of a layer item, whose stored bytes inflate to rawSize raw bytes:
// the block first, then the pixels straight into the new layer's buffer.
// The old node goes only once the new one is ready. 0, or -1 after the
// report or box.
int32_t RestoreLayerObject(ObjectNode* node, const char* layerPath, const uint8_t* stored, size_t storedSize,
                           uint32_t rawSize);

}  // namespace vt
