// The user's settings files in the program folder, written by the separate
// settings tool and only read here, once, at the start of start-up:
// "vtcfg.dat" (the engine settings) and "vtsfs.dat" (where saves go). Both
// are 32 little-endian int32 values (128 bytes, no header); a shorter file
// reads as zeros beyond its end, and a value that its index does not accept
// leaves the setting as it was.
#pragma once
#include <cstdint>

#include "common/engine_settings.h"  // the values of "vtcfg.dat"
#include "common/render_flags.h"     // g_gpuCompose (index 8)
#include "common/settings.h"         // g_userOption (index 10), g_saveLocation, g_saveFolder

namespace vt {

inline constexpr int SETTINGS_VALUE_COUNT = 32;
inline constexpr int SETTINGS_FILE_SIZE = SETTINGS_VALUE_COUNT * 4;
inline constexpr const char* ENGINE_SETTINGS_FILE = "\\vtcfg.dat";
inline constexpr const char* SAVE_LOCATION_FILE = "\\vtsfs.dat";

// Both read the file under g_programFolder; both return 0 (a missing or
// unreadable file keeps every default).
int32_t ReadEngineSettings();
int32_t ReadSaveLocation();

// Applies the 32 values of "vtcfg.dat" in the order the reader does.
void ApplyEngineSettings(const int32_t values[SETTINGS_VALUE_COUNT]);
// Builds g_saveFolder from g_saveLocation (index 21 of "vtsfs.dat") and the
// special folders.
void BuildSaveFolder();

// Every setting of both files back to its default: ResetEngineSettings and
// ResetSettings (g_gpuCompose belongs to the renderer's flags).
void ResetSettingsFiles();

}  // namespace vt
