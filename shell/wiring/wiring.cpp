#include "shell/wiring/wiring.h"

namespace vt {

void WireEngine() {}

}  // namespace vt
