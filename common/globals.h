// Flags that every subsystem and thread reads: the quit request and the
// running flag of the main loop. Written by other threads, so atomic.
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
// The main loop runs while this is set; cleared when WM_QUIT arrives.
extern std::atomic<uint8_t> g_running;

// No quit and no end requested, the main loop running.
void ResetGlobals();

}  // namespace vt
