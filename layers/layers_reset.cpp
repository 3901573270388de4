#include "layers/layers_reset.h"

#include "layers/compositor.h"
#include "layers/resample.h"

namespace vt {

void ResetLayers() {
  ResetCompositor();
  ResetResample();
}

}  // namespace vt
