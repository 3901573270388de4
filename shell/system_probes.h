// Probes of the system that start-up runs once and the screen-mode code
// reuses: the operating-system code, the processor and worker counts, the
// desktop mode, the DirectX version, DPI awareness and desktop composition.
// All probes are silent: whatever the system cannot say gives the default.
#pragma once
#include <cstdint>

#include "common/screen_state.h"  // g_desktopWidth, g_desktopHeight

namespace vt {

// Operating-system code of the build-number table; 255 for a build the
// table does not know and on a system without a Windows build (Linux).
extern uint8_t g_osCode;
extern uint8_t g_processorCount;
// min(g_workerCap, max(g_processorCount, 1)).
extern uint8_t g_workerCount;
// At most this many workers: 4, or 1 when the engine settings ask for one
// worker (the settings reader owns it and sets it before ProbeSystem).
extern uint8_t g_workerCap;
extern int32_t g_desktopDepth;    // bits per pixel
extern int32_t g_desktopRefresh;  // Hz; -1 when below 60 (or unknown)

inline constexpr uint8_t OS_CODE_UNKNOWN = 255;

// The code of a build number (its low 16 bits, taken as signed).
int32_t OsCodeForBuild(int32_t build);
// The code of the running system; 255 when it has no Windows build number.
int32_t GetOsCode();

// Fills the system facts above and the desktop size; returns 0.
int32_t ProbeSystem();

// Version quads: major, minor, build and revision in 16 bits each, major
// highest.
uint64_t MakeVersionQuad(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision);
int CompareVersionQuads(uint64_t a, uint64_t b);  // negative, 0 or positive
// The version resource of a file: 0 with *quad set, -1 when it has none.
int32_t GetFileVersionQuad(const char* path, uint64_t* quad);
// The installed DirectX version from the versions of files in the system
// folder: returns 0 when it ran; the results are 0, 0 and ' ' when nothing
// matched (always so on Linux, which has no system folder).
int32_t DetectDirectXVersion(int32_t* major, int32_t* minor, char* letter);

// With flag 1, asks for per-monitor DPI awareness; otherwise nothing.
void EnableDpiAwareness(int32_t flag);
// Switches desktop composition off when it is on: -1 when the system
// cannot say, the switch's result when it was on, else 0.
int32_t DisableDesktopComposition();
// Deletes ".\info.txt" (the report file of earlier runs). The diagnostic
// report that follows goes to a log that writes nothing, so that is all.
void WriteSystemInfoLog();

// Back to start-up values (g_workerCap belongs to the settings).
void ResetSystemProbes();

}  // namespace vt
