// The end of the program: the threads stop in a fixed order, every subsystem
// releases what it made, and the program may start itself again.
#pragma once
#include <cstdint>

namespace vt {

// How long (real milliseconds) the shutdown waits for the script and sound
// threads to end before it goes on without them.
inline constexpr uint32_t SHUTDOWN_WAIT_LIMIT_MS = 5000;
extern uint32_t g_shutdownWaitLimitMs;  // SHUTDOWN_WAIT_LIMIT_MS; tests lower it

// Stops the threads and releases the subsystems; main thread, once.
void ShutDownEngine();
// Ends the timer period that start-up began.
void EndTimerPeriod();
// Starts the program file at programPath (CP932) with no arguments; the
// path is handed over as one argument, never split on spaces.
void LaunchProcess(const char* programPath);

void ResetShutdown();

}  // namespace vt
