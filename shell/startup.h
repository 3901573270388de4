// Start-up: everything that runs on the main thread before the first frame,
// in one fixed order: the command line, the settings files, the system
// probes, the switches that end the program early, the pack index, the
// folder lock, the compiler bridge of a development start, the one-time
// engine initialisation, the window records, the project configuration, the
// frame buffer, the main window, the object tree, the compiled project and
// the threads.
#pragma once
#include <cstdint>

#include "shell/startup_state.h"

namespace vt {

// Start flags (g_readOnlyFolder, g_startTime and g_directXVersion are in
// shell/startup_state.h; start-up also sets g_joystickAvailable,
// desktop/input.h, and g_fullScreenDepth, desktop/screen_modes.h).
// The logical size at start.
extern int32_t g_startScreenWidth;
extern int32_t g_startScreenHeight;
// The timer period begun at start-up (0: none).
extern uint32_t g_timerPeriod;
// The show command for the main window, kept by the entry.
extern int32_t g_showCommand;

// 0: run the main loop; -1: end without it; 1: end without it after the
// quit request (the compiled project failed to load).
int8_t StartUp();
// Refuses the Windows 95 family, NT 3.51 and NT 4.0 (OS codes 1..19) with
// the box that says so: -1; otherwise 0.
int8_t CheckOperatingSystem();
// The engine's one-time initialisation; later calls return at once.
void InitEngineOnce();
// Sets g_readOnlyFolder when the working folder takes no new file.
void ProbeFolderWritable();
// The four window records with ids 0..3, none created.
void AllocateWindowRecords();
// The drawn size for a logical size on this desktop: the logical size, or
// half the desktop in each direction when it does not fit the desktop.
void DrawnSizeForLogicalSize(int32_t width, int32_t height, int32_t* drawnWidth, int32_t* drawnHeight);

// Back to the state before start-up (the once-flag of InitEngineOnce too),
// the start-up record (shell/startup_state.h) with it: the command line
// copies are freed.
void ResetStartUp();

}  // namespace vt
