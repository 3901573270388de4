// Stand-in for common/cursor.h until the cursor is built: the engine hides
// no cursor yet, so there is nothing to show again.
#include "common/cursor.h"

namespace vt {

void RequestCursorShown() {}

}  // namespace vt
