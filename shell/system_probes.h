// Probes of the system that start-up runs once: the operating-system code,
// the processor and worker counts, the desktop mode, the DirectX version and
// desktop composition (DPI awareness, which the screen modes ask for again,
// is desktop/screen_modes.h).
// All probes are silent: whatever the system cannot say gives the default.
#pragma once
#include <cstdint>

#include "common/system_facts.h"  // what the probes fill, and their reset

namespace vt {

// The code of a build number (its low 16 bits, taken as signed).
int32_t OsCodeForBuild(int32_t build);
// The code of the running system; 255 when it has no Windows build number.
int32_t GetOsCode();

// Fills the system facts (common/system_facts.h) and the desktop size;
// returns 0.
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

// Switches desktop composition off when it is on: -1 when the system
// cannot say, the switch's result when it was on, else 0.
int32_t DisableDesktopComposition();
// Deletes ".\info.txt" (the report file of earlier runs). The diagnostic
// report that follows goes to a log that writes nothing, so that is all.
void WriteSystemInfoLog();

}  // namespace vt
