// Stand-in for shell/tray.h until the tray icon is built: there is no icon.
#include "shell/tray.h"

namespace vt {

void RemoveTrayIcon() {}

int64_t OnTrayNotify(uint64_t, int64_t) { return 0; }

}  // namespace vt
