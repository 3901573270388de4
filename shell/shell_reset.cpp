#include "shell/shell_reset.h"

#include "shell/appended_data.h"
#include "shell/command_line.h"
#include "desktop/cursor.h"
#include "desktop/input.h"
#include "shell/input_script.h"
#include "shell/instance.h"
#include "shell/main_loop.h"
#include "desktop/menus.h"
#include "desktop/screen_modes.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "desktop/tray.h"
#include "desktop/window_notices.h"
#include "desktop/windows.h"

namespace vt {

void ResetShell() {
  ResetMainLoop();  // first: ends a script thread that still runs frames
  ReleaseInstanceMutexes();
  ResetShutdown();
  ResetStartUp();
  ResetCommandLine();  // with the start-up state
  ResetWindowNotices();
  ResetWindowProcedure();
  ResetInput();
  ResetInputScript();
  ResetCursor();
  ResetMenus();
  ResetTray();
  ResetScreenModes();
  ResetAppendedData();
}

}  // namespace vt
