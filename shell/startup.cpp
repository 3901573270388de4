/*
 * Runs the whole start-up on the main thread and tells the entry how to go on: StartUp returns 0
 * to run the main loop, -1 to end at once, or 1 after a quit request when the compiled project
 * fails to load. A step that fails ends start-up without undoing the steps before it, so whatever
 * was already made is left to the shutdown and the resets. InitEngineOnce may run inside the
 * compiler bridge and then again later, and its once-flag limits its work to one pass until
 * ResetStartUp clears it. The settings files and the command line are read before the system
 * probes and the early switches. The main window's logical size is read only after
 * LoadProjectConfig.
 */
#include "shell/startup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/drawn_size.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/message_box.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "data/appended_block.h"
#include "data/compiler_bridge.h"
#include "data/loader_tables.h"
#include "data/packs.h"
#include "data/project_config.h"
#include "data/resources.h"
#include "desktop/cursor.h"
#include "desktop/input.h"
#include "desktop/screen_modes.h"
#include "desktop/windows.h"
#include "media/emote_bridge.h"
#include "media/sound_thread.h"
#include "pixels/blend.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"
#include "platform/core/console.h"
#include "platform/files/files.h"
#include "platform/system/process.h"
#include "render/gpu_device.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/evaluator.h"
#include "script/object_tree.h"
#include "script/random.h"
#include "script/script_runtime.h"
#include "shell/appended_data.h"
#include "shell/command_line.h"
#include "shell/instance.h"
#include "shell/main_loop.h"
#include "shell/settings_files.h"
#include "shell/startup_state.h"
#include "shell/system_probes.h"
#include "shell/tree_roots.h"
#include "shell/wiring/wiring.h"
#include "text/font_catalogue.h"
#include "text/message_state.h"

namespace vt {

// Set once in StartUp from the main window record, after a screensaver start has replaced that
// size with the desktop size. Zero until then and again after ResetStartUp.
int32_t g_startScreenWidth = 0;
int32_t g_startScreenHeight = 0;
// Stays 0 unless TimeBeginPeriod(1) succeeded, so EndTimerPeriod only ends a period that was
// actually begun.
uint32_t g_timerPeriod = 0;
int32_t g_showCommand = 1;

namespace {

// Once-flag of InitEngineOnce. Only ResetStartUp clears it.
uint8_t g_engineInitialised = 0;

constexpr const char* MOTION_PLUGIN_PROBE_FILE = "\\d3dx9_43.dll";
constexpr const char* SETTINGS_TOOL = "vtconfig";
constexpr const char* SETTINGS_SWITCH = "/vtcfg";
constexpr const char* LICENSE_SWITCH = "/info";

// Starts the settings tool beside the program, when there is one.
void StartSettingsTool() {
  // Launches only a regular file named vtconfig in the program folder, passing /vtcfg. A folder of
  // that name, or no file at all, starts nothing, and start-up still ends with -1.
  const std::string tool = std::string(g_programFolder) + SETTINGS_TOOL;
  const plat::PathInfo info = plat::StatPath(tool);
  if (info.exists && !info.isFolder) plat::LaunchProgram(tool, {SETTINGS_SWITCH}, false, nullptr);
}

// Whether the motion plug-in's marker file is present: loose file, hand-over
// table, pack index, in the order of the start mode.
bool MotionPluginFileFound() {
  const std::string path = std::string(g_programFolder) + MOTION_PLUGIN_PROBE_FILE;
  ResourceLocation location;
  const auto loose = [&] { return LooseFileExists(path.c_str()); };
  const auto handover = [&] { return FindInHandoverTable(&location, path.c_str()) != 0; };
  const auto pack = [&] { return FindInPackIndex(&location, path.c_str()) > 0; };
  // The checks stop at the first hit through ||. A hand-over hit needs a nonzero result and a pack
  // hit a positive one.
  if (g_embeddedData) return loose() || handover() || pack() || loose();
  return loose() || handover() || loose() || pack();
}

// Without a GPU device no motion player would ever be drawn: the plug-in
// lets go of its players and driver and counts as not loaded.
void ClearGpuFlags() {
  // Turns off both GPU paths at once, with g_bilinearScaling back to 1. It is also called when
  // Direct3D returns -1, just before start-up ends.
  g_presentFilter = 0;
  g_bilinearScaling = 1;
  g_gpuCompose = 0;
  g_gpuPresent = 0;
  DisableEmotePlugin();
}

// One line on standard error for a folder that holds no game (the
// licence notice that stands in for the missing compiler says nothing of
// it): the folder as --game gave it, else the program file's folder.
void ReportNoGame() {
  // With --game the folder is printed as given. Otherwise the executable's host path is cut after
  // its last '/', which keeps the folder with its trailing slash.
  std::string folder = g_gameFolderOption;
  if (folder.empty()) {
    folder = plat::ExecutableHostPath();
    folder.erase(folder.rfind('/') + 1);
  }
  plat::WriteErrorLine("vantir: no game in " + folder + " (no pack there holds vtbin\\vtcfg.vbn)");
}

}  // namespace

void DrawnSizeForLogicalSize(int32_t width, int32_t height, int32_t* drawnWidth, int32_t* drawnHeight) {
  // Either dimension over the desktop halves both. On a 1920x1080 desktop, 2000x800 gives 960x540,
  // while 1920x1080 fits and stays as it is.
  if (width > g_desktopWidth || height > g_desktopHeight) {
    *drawnWidth = g_desktopWidth / 2;
    *drawnHeight = g_desktopHeight / 2;
  } else {
    *drawnWidth = width;
    *drawnHeight = height;
  }
}

int8_t CheckOperatingSystem() {
  // Only codes 1..19 are refused. 0 and every code from 20 up, 255 included, pass with 0.
  if (g_osCode < 1 || g_osCode > 19) return 0;
  ShowMessageBox(SysText("エラー"), "%s", SysText("Windows95/NT3.5/NT4 では起動できません。"));
  return -1;
}

void InitEngineOnce() {
  if (g_engineInitialised) return;
  g_engineInitialised = 1;
  SeedRandom(plat::TimeGetTime());
  // The path characters '.', '/' and ':' of ResolvePath are fixed in its scan.
  // The product and division tables are constants of the program.
  BuildBlendTables();
  // The evaluator's entry tables are constant and its opcode table is built
  // with the program, variables allowed.
  InstallKeyStateCallbacks();
  InstallAssignOperators();
  // Every command option flag starts at 1, byte by byte over OPTION_FLAG_COUNT entries.
  std::memset(g_commandOptionFlags, 1, OPTION_FLAG_COUNT);
  CreateMessageState();
  BuildFontCatalogue();
  g_directXVersion = 0;
  int32_t major = 0, minor = 0;
  char letter = ' ';
  // A failed detection leaves g_directXVersion at 0.
  if (DetectDirectXVersion(&major, &minor, &letter) >= 0) {
    // Packs the parts as major*65536 + minor*256 + letter index ('a' or 'A' = 1), then the shift
    // keeps only the major. For 8.1b: 524288+256+2 = 524546, and 524546 >> 16 = 8. A space letter
    // adds nothing.
    int32_t version = major * 65536 + minor * 256;
    const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    if (lower >= 'a' && lower <= 'z') version += lower - 'a' + 1;
    g_directXVersion = version >> 16;
  }
}

void ProbeFolderWritable() {
  // Only a failed probe changes the flag. A folder that passes leaves it as it was, which is 0
  // after ResetStartUp.
  if (!plat::ProbeFolderWritable(g_workingFolder, "ini")) g_readOnlyFolder = 1;
}

void AllocateWindowRecords() { ResetWindowRecords(); }

int8_t StartUp() {
  // The settings files are read before the system probes and the early switches, so the values
  // they set are in place for every later step. Their results are not checked.
  WireEngine();
  CopyCommandLine();
  ReadEngineSettings();
  ReadSaveLocation();
  EnableDpiAwareness(g_perMonitorDpiAwareness);
  InstallPixelOps();

  ProbeSystem();
  if (CheckOperatingSystem() != 0) return -1;
  if (BuildLoaderTables() != 0) return -1;

  // Slot 1 is the first argument. A null slot reads as empty text, so a start without arguments
  // matches neither switch.
  if (EqualNoCase(g_commandLine[1], SETTINGS_SWITCH)) {
    StartSettingsTool();
    return -1;
  }
  if (EqualNoCase(g_commandLine[1], LICENSE_SWITCH)) {
    g_errorDialogTitle = LICENSE_DIALOG_TITLE;
    ReportError(ERROR_LICENSE_NOTICE, 1);
    return -1;
  }

  if (BuildPackIndex() != 0) return -1;

  if (!g_embeddedData) {
    // A nonzero result means another instance holds this folder's lock. That instance is brought
    // forward, and this one releases its locks and ends.
    if (CreateInstanceMutex(LOCK_FOLDER, g_folderInstanceName) != 0) {
      ActivateRunningInstance(g_instanceName);
      ReleaseInstanceMutexes();
      return -1;
    }
    // From here on one instance per folder, whatever the program file is called.
    ReleaseInstanceMutex(LOCK_PROGRAM);
  }

  if (g_projectPacked) {
    // A packed project runs from the program folder. Otherwise the compiler bridge runs and is
    // handed InitEngineOnce.
    std::memcpy(g_workingFolder, g_programFolder, sizeof g_workingFolder);
  } else {
    if (!CompilerPresent()) ReportNoGame();
    if (RunCompilerBridge(InitEngineOnce) != 0) return -1;
  }

  // Returns at once when the compiler bridge has already run it.
  InitEngineOnce();
  ProbeFolderWritable();
  AllocateWindowRecords();
  if (LoadProjectConfig() != 0) return -1;
  // Happens only when the configuration asks for it with 1 and the OS code is 65 or more.
  if (g_disableDesktopComposition == 1 && g_osCode >= 65) DisableDesktopComposition();

  WindowRecord& main = MainWindow();
  // The client size keeps the configured logical size, even when a screensaver start then widens
  // the record to the whole desktop.
  g_clientWidth = main.logicalWidth;
  g_clientHeight = main.logicalHeight;
  if (g_screensaverMode) {
    main.logicalWidth = g_desktopWidth;
    main.logicalHeight = g_desktopHeight;
  }
  g_startScreenWidth = main.logicalWidth;
  g_startScreenHeight = main.logicalHeight;
  int32_t drawnWidth = 0;
  int32_t drawnHeight = 0;
  // Derived from the start size. A screensaver start on a 1920x1080 desktop fits exactly and draws
  // at 1920x1080.
  DrawnSizeForLogicalSize(main.logicalWidth, main.logicalHeight, &drawnWidth, &drawnHeight);
  SetDrawnSize(drawnWidth, drawnHeight);

  if (AllocateFrameBuffer() != 0) return -1;

  ResetWindowRecord(&main, g_projectCaption);
  // Marks slot 0, the main window, as in use before the window is made.
  g_windowSlots[0] = 1;
  if (CreateEngineWindow(&main, g_showCommand, g_instanceName, g_projectCaption) == 0) {
    ShowMessageBox(SysText("エラー"), "%s", SysText("ウィンドウが生成できませんでした。"));
    return -1;
  }

  ShowCursor(false);
  ShowCursor(true);
  if (g_screensaverMode) DisableInputMethod(&main);
  // Asks for a 1 ms period. Only a success is remembered, for EndTimerPeriod.
  if (plat::TimeBeginPeriod(1)) g_timerPeriod = 1;
  g_fullScreenDepth = g_desktopDepth;
  CreateMenuHostWindow();
  CreateTreeRoots();
  g_joystickAvailable = InitJoysticks();
  ResetFrameTimes();
  g_startTime = plat::GetLocalTime();

  // The plug-in is tried on OS code 65 and up, and on older systems only when its marker file is
  // found. Once it is available, it forces GPU composition, turns GPU presentation off, caps
  // bilinear scaling at 1 and clears the display-mode change.
  if (g_osCode >= 65 || MotionPluginFileFound()) {
    LoadEmoteLibraries();
    if (MotionPluginAvailable()) {
      g_gpuCompose = 1;
      g_gpuPresent = 0;
      g_bilinearScaling = std::min(g_bilinearScaling, 1);
      g_displayModeChange = 0;
    }
  }
  if (g_gpuCompose || g_gpuPresent) WriteSystemInfoLog();

  // A load failure is not an error return. The quit request is made, and 1 tells the entry to end
  // without the main loop even though the window already exists.
  if (LoadCompiledProject() != 0) {
    RequestQuit();
    return 1;
  }
  // The threads start as workers, then sound, then script. The shutdown stops the script thread
  // before the sound thread.
  if (StartWorkerThreads() != 0) return -1;
  if (StartSoundSystem() != 0) return -1;
  StartScriptThread();
  SetScreenMode(0);
  StartPausableClocks();

  // Direct3D starts only after the threads, and only when a GPU path is on. A result of 1 falls
  // back to CPU drawing with a box and goes on. A result of -1 sets the quit flag while the
  // threads are running and ends start-up. Any other result keeps the GPU flags.
  if (g_gpuCompose || g_gpuPresent) {
    const int32_t result = InitDirect3D();
    if (result == 1) {
      ClearGpuFlags();
      ShowMessageBox("", "%s", SysText("GPU描画が出来ませんでした。CPU描画に移行します。"));
    } else if (result == -1) {
      ClearGpuFlags();
      g_quitRequested.store(1);
      plat::WriteErrorLine("vantir: the Direct3D device states could not be set; the program ends.");
      return -1;
    }
  }
  return 0;
}

void ResetStartUp() {
  g_engineInitialised = 0;
  g_startScreenWidth = g_startScreenHeight = 0;
  g_timerPeriod = 0;
  g_showCommand = 1;
  // What start-up recorded for the run.
  for (char*& slot : g_commandLine) {
    std::free(slot);
    slot = nullptr;
  }
  g_argumentCount = 0;
  g_readOnlyFolder = 0;
  g_directXVersion = 0;
  g_startTime = {};
}

}  // namespace vt
