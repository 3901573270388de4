// TEMPORARY: the system probes, the compiler bridge and the program-wide
// message box that start-up calls, until their own files land. Delete this
// file and startup_pending.cpp then.
#pragma once
#include <cstdint>

namespace vt {

// Shows a system-modal box without owner with the printf-formatted text
// (at most 1024 bytes) and the caption (CP932); returns the box's answer.
int ShowMessageBox(const char* caption, const char* format, ...);

extern uint8_t g_osCode;
extern uint8_t g_processorCount;
extern uint8_t g_workerCount;
extern int32_t g_desktopDepth;
extern int32_t g_desktopRefresh;

int32_t ProbeSystem();
void EnableDpiAwareness(int32_t flag);
int32_t DisableDesktopComposition();
void WriteSystemInfoLog();
int32_t DetectDirectXVersion(int32_t* major, int32_t* minor, char* letter);
int32_t RunCompilerBridge();

}  // namespace vt
