// Photoshop files are recognised by the locator and refused: the engine
// decodes no PSD picture.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

// Reads the file (a failed read returns -1 after the reader's report) and
// refuses it with error 100220: always -1; the layer keeps its picture.
int32_t ProbePsd(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
