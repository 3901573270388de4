// The program's entry: the vantir program's own options, then the entry
// sequence of the engine (single-instance control, the program paths, the
// current folder, start-up, the main loop and shutdown).
#pragma once
#include <cstdint>

#include "common/engine_lock.h"  // g_criticalSection

namespace vt {

inline constexpr int32_t SW_SHOWNORMAL = 1;

// Takes vantir's own options from the front of the command line ("--help"
// and "--version" print and end, before the platform starts, so that they
// need no window library; "--game DIR" names the game folder), starts the
// platform, keeps the rest as the game's arguments and runs WinMain;
// without a display (and not headless) it ends at once with one line on
// standard error and 1. Returns the process's exit code.
int ProgramMain(int argc, char** argv);

// The entry sequence; returns the last message's wParam of the main loop,
// 0 on every early end (1 when the program paths cannot be held).
int WinMain(int32_t showCommand);

}  // namespace vt
