#include "shell/shell_reset.h"

#include "shell/appended_data.h"
#include "shell/command_line.h"
#include "shell/cursor.h"
#include "shell/input.h"
#include "shell/input_script.h"
#include "shell/instance.h"
#include "shell/main_loop.h"
#include "shell/menus.h"
#include "shell/screen_modes.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "shell/tray.h"
#include "shell/window_notices.h"
#include "shell/windows.h"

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
