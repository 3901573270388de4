#include "common/cursor.h"

namespace vt {

// The engine hides no cursor yet, so there is nothing to show again.
void RequestCursorShown() {}

}  // namespace vt
