/*
 * Reads the located Photoshop file, frees its bytes and reports ERROR_PSD_REFUSED, so the result
 * is always -1 and the layer keeps its picture.
 */
#include "images/psd_probe.h"

#include <cstdlib>

#include "common/errors.h"
#include "data/resources.h"

namespace vt {

int32_t ProbePsd(ResourceLocation* location, LayerRecord*, const char* displayName) {
  if (ReadLocatedFile(location, displayName) != 0) return -1;
  std::free(location->data);
  location->data = nullptr;
  ReportErrorFormat(ERROR_PSD_REFUSED, 1, displayName);
  return -1;
}

}  // namespace vt
