// Flags that every subsystem and thread reads: the quit request, the end
// request (with the end command's relaunch) and the running flag of the main
// loop. Written by other threads, so atomic.
#pragma once
#include <atomic>
#include <cstdint>

namespace vt {

// Set by a report with quit flag 1, by the end command and by shutdown; the
// frames, the tasks and the service threads stop when it is set.
extern std::atomic<uint8_t> g_quitRequested;
// The program's end was requested (the quit request of the frames, the end
// command). Sticky: a report with quit flag 0 does not clear g_quitRequested
// while this is set.
extern std::atomic<uint8_t> g_endRequested;
// Set by the end command: the entry starts the program again after shutdown.
extern uint8_t g_restartOnExit;
// The main loop runs while this is set; cleared when WM_QUIT arrives.
extern std::atomic<uint8_t> g_running;

// The end request of a script (the end command): sets the quit flag and the
// sticky end request, so that a later report with quit flag 0 from another
// thread cannot take it back. Any thread.
void RequestProgramEnd();

// No quit and no end requested, no relaunch, the main loop running.
void ResetGlobals();

}  // namespace vt
