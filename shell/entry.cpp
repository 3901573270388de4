/*
 * Takes vantir's own options and starts the platform. It checks for a display and loads the
 * headless input script. It then converts the remaining arguments to CP932 into g_processArguments
 * and enters WinMain. WinMain holds a start guard while it computes the paths, then takes the
 * per-game program lock. A second instance activates the first and ends. It then detects appended
 * data, handles screensaver switches, and runs start-up and the main loop. It always shuts down,
 * releases the locks and may relaunch the program.
 */
#include "shell/entry.h"

#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/message_box.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "platform/core/backend.h"
#include "platform/core/console.h"
#include "platform/desktop/windows.h"
#include "platform/system/process.h"
#include "platform/text/cp932.h"
#include "shell/appended_data.h"
#include "shell/command_line.h"
#include "shell/input_script.h"
#include "shell/instance.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "shell/system_probes.h"

namespace vt {

namespace {

constexpr const char* USAGE[] = {
    "usage: vantir [--game DIR] [game arguments]",
    "       vantir --help | --version",
    "Runs the game in DIR (without --game, the game beside the program file).",
    "VANTIR_HEADLESS=1 runs it without a display; README.md tells the rest.",
};

// One line on standard error about a game folder that is no game folder:
// the box that follows says it too, but in a window the terminal would
// otherwise have nothing.
void ReportGameFolder(const std::string& folder) {
  if (!plat::HostPathExists(folder))
    plat::WriteErrorLine("vantir: the game folder " + folder + " does not exist");
  else
    plat::WriteErrorLine("vantir: " + folder + " is not a folder; --game names the game's folder");
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  // This is the index of the first game argument; it becomes 3 after "--game DIR".
  int first = 1;
  // Options are recognised only as the very first argument.
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    for (const char* line : USAGE) plat::WriteOutputLine(line);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    plat::WriteOutputLine("vantir " VANTIR_VERSION);
    return 0;
  }
  plat::StartPlatform();
  if (argc >= 2 && std::strcmp(argv[1], "--game") == 0) {
    // A missing or empty DIR ends the program with exit code 2.
    if (argc < 3 || argv[2][0] == '\0') {
      plat::WriteErrorLine("vantir: --game needs the game folder: vantir --game DIR [game arguments]");
      return 2;
    }
    g_gameFolderOption = argv[2];
    first = 3;
  }
  if (!plat::DisplayFound()) {
    plat::WriteErrorLine("vantir: no display was found; VANTIR_HEADLESS=1 runs the game without one");
    return 1;
  }
  if (!LoadInputScript()) return 2;
  LoadFontSetupAfterFirstFrame();
  g_processArguments.clear();
  // argv[0] stays slot 0 even when "--game DIR" has been taken out.
  g_processArguments.push_back(plat::Utf8ToCp932(argc >= 1 ? argv[0] : "vantir"));
  for (int i = first; i < argc; ++i) g_processArguments.push_back(plat::Utf8ToCp932(argv[i]));
  return WinMain(SW_SHOWNORMAL);
}

int WinMain(int32_t showCommand) {
  // If the start guard cannot be taken, the program ends with 0.
  if (CreateInstanceMutex(LOCK_START_GUARD, START_GUARD_NAME) != 0) return 0;

  std::string problem;
  const int32_t paths = ComputeProgramPaths(&problem);
  if (paths != PATHS_OK) {
    if (paths == PATHS_NO_FOLDER) ReportGameFolder(g_gameFolderOption);
    // Paths that do not fit their buffers are refused rather than cut.
    ShowMessageBox(SysText("エラー"), "%s", problem.c_str());
    ReleaseInstanceMutexes();
    return 1;
  }

  // A second instance of the same game brings the running one forward and ends with 0.
  if (CreateInstanceMutex(LOCK_PROGRAM, g_instanceName) != 0) {
    ActivateRunningInstance(g_instanceName);
    ReleaseInstanceMutexes();
    return 0;
  }
  ReleaseInstanceMutex(LOCK_START_GUARD);

  g_showCommand = showCommand;
  plat::SetCurrentFolder(g_programFolder);

  // Only -1 ends the program here; normal (0) and embedded (1) modes go on.
  if (DetectAppendedData() < 0) {
    ReleaseInstanceMutexes();
    return 0;
  }
  if (g_screensaverMode && HandleScreenSaverArguments() != 0) {
    ReleaseInstanceMutexes();
    return 0;
  }

  // g_criticalSection exists from here on; COM has no counterpart here.
  int64_t lastWParam = 0;
  // The main loop runs only after a successful StartUp, while shutdown runs either way.
  if (StartUp() == 0) lastWParam = RunMainLoop();

  ShutDownEngine();
  ReleaseInstanceMutexes();
  // The relaunch comes after the locks are released, so the new process can take them.
  if (g_restartOnExit) LaunchProcess(g_programPath);
  return static_cast<int>(lastWParam);
}

}  // namespace vt
