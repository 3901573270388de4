// Building items: the raw bytes of a variable or a layer, compressed behind
// an item header into a numbered buffer (save/memory_slots.h), and groups of
// variable items. The formats: save/save_data.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

struct LayerRecord;

// The raw bytes of a layer, appended to out; their length. It may throw
// (no memory, an image too large for the format), which the item reports
// as lack of memory. The layers' (SerializeLayer, layers/save_layers.h),
// set through the wiring; until then (or after a null one) a layer item
// holds no raw bytes.
using LayerSerializer = size_t (*)(std::vector<uint8_t>& out, const LayerRecord& layer);
void SetLayerSerializer(LayerSerializer serializer);

// The raw bytes of a variable, appended to out: the whole array, or the
// element `element`. Their length.
size_t SerializeVariable(std::vector<uint8_t>& out, int32_t variable, bool whole, int64_t element);
// Appends a variable or layer item to buffer dno and returns its length
// (12 + S); -1 after the out-of-memory box (the buffer's size unchanged).
int64_t SerializeSaveItem(int32_t dno, bool isLayer, int32_t variable, int64_t element, bool whole,
                          const LayerRecord* layer);
// Builds a group item into the empty buffer dno from every variable of this
// type and scope, in ascending number. 0, or -1 after the box.
int32_t BuildGroupItem(int32_t dno, int8_t type, uint8_t scope);

}  // namespace vt
