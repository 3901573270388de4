// TEMPORARY: stands in for the pack source until the pack reader is merged;
// delete this file then.
#include "runtime/resources.h"

namespace vt {

int FindInPackIndex(ResourceLocation*, const char*) { return 0; }

int ReadPackEntry(ResourceLocation*, const char*) { return -3; }

}  // namespace vt
