// Stand-in for the menu tables of shell/menus.h until menus are built: no
// menu is shown; the frame and shutdown steps are recorded.
#include <string>

#include "common/standin_log.h"
#include "shell/menus.h"

namespace vt {

int64_t TrackPopupMenuOfTable(uint8_t table, int32_t x, int32_t y) {
  NoteFrameStep("TrackPopupMenu", std::to_string(table) + " " + std::to_string(x) + " " + std::to_string(y));
  return 0;
}

// The bar is not built; the folder is recorded.
int32_t BuildMenuBar(const char* folder, WindowRecord*) {
  NoteFrameStep("BuildMenuBar", folder != nullptr ? folder : "");
  return 0;
}

void DestroyMenuTables() { NoteShutdownStep("DestroyMenuTables"); }

void DestroyMenuBarHandles() {}

}  // namespace vt
