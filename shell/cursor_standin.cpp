// Stand-in for shell/cursor.h until the cursor is built: the count stays
// where it began.
#include "shell/cursor.h"

namespace vt {

int32_t ShowCursor(bool show) { return show ? 0 : -1; }

}  // namespace vt
