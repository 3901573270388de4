#include "shell/shell_reset.h"

#include "shell/appended_data.h"
#include "shell/command_line.h"
#include "shell/input_script.h"
#include "shell/instance.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"
#include "shell/startup.h"

namespace vt {

void ResetShell() {
  ResetMainLoop();  // first: ends a script thread that still runs frames
  ReleaseInstanceMutexes();
  ResetShutdown();
  ResetStartUp();
  ResetCommandLine();
  ResetInputScript();
  ResetAppendedData();
}

}  // namespace vt
