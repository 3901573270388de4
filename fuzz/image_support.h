// Shared by the image decoder fuzz targets: the bytes are handed over as a
// file (the hand-over table's one entry) and decoded into one layer record
// that lives for the whole run, so that a picture replaced by the next
// decode is freed the way a game replaces one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/resources.h"
#include "fuzz/fuzz_support.h"
#include "images/image_loader.h"
#include "layers/layer_record.h"
#include "script/object_tree.h"

namespace fuzz {

inline void DecodeFromMemory(vt::ImageDecoder decode, const uint8_t* data, size_t size) {
  static vt::ObjectNode node{};
  static vt::LayerRecord* layer = vt::AttachNewLayerRecord(&node);
  if (layer == nullptr || size > UINT32_MAX) return;
  vt::AddHandoverFile("f", data, static_cast<uint32_t>(size));
  vt::ResourceLocation location;
  location.source = vt::SOURCE_HANDOVER;
  location.handoverIndex = 0;
  decode(&location, layer, "f");
  vt::ResetResourceLocator();
  ResetBetweenRuns();
}

}  // namespace fuzz
