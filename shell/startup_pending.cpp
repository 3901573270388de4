// TEMPORARY: see startup_pending.h.
#include "shell/startup_pending.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/dialogs.h"
#include "shell/program_paths.h"
#include "shell/settings_files.h"

namespace vt {

uint8_t g_osCode = 255;
uint8_t g_processorCount = 1;
uint8_t g_workerCount = 1;
int32_t g_desktopDepth = 32;
int32_t g_desktopRefresh = 60;

// Formats into a 1024-byte buffer, so longer text is cut to 1023 characters. The box is then shown
// system-modal with no owner.
int ShowMessageBox(const char* caption, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return plat::MessageBox(0, text, caption, plat::MB_SYSTEMMODAL);
}

int32_t ProbeSystem() {
  // Code 255 lies outside 1..19, so CheckOperatingSystem lets start-up go on.
  g_osCode = 255;
  g_processorCount = static_cast<uint8_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 255u));
  // The worker count is the processor count (at least 1), capped by g_workerCap.
  g_workerCount = std::min<uint8_t>(g_workerCap, std::max<uint8_t>(g_processorCount, 1));
  return 0;
}

void EnableDpiAwareness(int32_t) {}

int32_t DisableDesktopComposition() { return 0; }

void WriteSystemInfoLog() {}

// Always reports 9.0 with no letter, which InitEngineOnce turns into a g_directXVersion of 9.
int32_t DetectDirectXVersion(int32_t* major, int32_t* minor, char* letter) {
  *major = 9;
  *minor = 0;
  *letter = ' ';
  return 0;
}

int32_t RunCompilerBridge() {
  // The working folder becomes the program folder, and 0 lets start-up go on.
  std::memcpy(g_workingFolder, g_programFolder, sizeof g_workingFolder);
  return 0;
}

}  // namespace vt
