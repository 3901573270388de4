// The readers of the system variables. No number is listed yet: every read
// yields 0, 0.0 or the empty text until the engine state they report exists.
#include "runtime/system_variables.h"

namespace vt {

int64_t ReadSystemInteger(int32_t, int64_t) { return 0; }

double ReadSystemDouble(int32_t, int64_t) { return 0.0; }

int32_t ReadSystemString(int32_t, char* buffer, int64_t) {
  buffer[0] = '\0';
  return 0;
}

}  // namespace vt
