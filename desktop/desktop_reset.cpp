/*
 * Runs each desktop part's reset in turn: window notices, window procedure, input, cursor, menus,
 * tray, then screen modes.
 */
#include "desktop/desktop_reset.h"

#include "desktop/cursor.h"
#include "desktop/input.h"
#include "desktop/menus.h"
#include "desktop/screen_modes.h"
#include "desktop/tray.h"
#include "desktop/window_notices.h"
#include "desktop/windows.h"

namespace vt {

void ResetDesktop() {
  ResetWindowNotices();
  ResetWindowProcedure();
  ResetInput();
  ResetCursor();
  ResetMenus();
  ResetTray();
  ResetScreenModes();
}

}  // namespace vt
