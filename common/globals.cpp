/*
 * Defines the program-wide quit, end, relaunch and running flags.
 */
#include "common/globals.h"

namespace vt {

std::atomic<uint8_t> g_quitRequested{0};
std::atomic<uint8_t> g_endRequested{0};
std::atomic<uint8_t> g_running{1};
uint8_t g_restartOnExit = 0;

void RequestProgramEnd() {
  // End is stored first, so any thread that sees the quit flag also sees the end request.
  g_endRequested.store(1);
  g_quitRequested.store(1);
}

void ResetGlobals() {
  g_quitRequested.store(0);
  g_endRequested.store(0);
  g_restartOnExit = 0;
  g_running.store(1);
}

}  // namespace vt
