// Stand-in for layers/image_effects.h until the effects are built: every
// effect succeeds without changing a picture.
#include "layers/image_effects.h"

namespace vt {

int32_t ApplyImageEffect(int32_t, ObjectNode*, ObjectNode*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t) {
  return 0;
}

void SaturateRect(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) {}

}  // namespace vt
