// The user's settings files in the program folder, written by the separate
// settings tool and only read here, once, at the start of start-up:
// "vtcfg.dat" (the engine settings) and "vtsfs.dat" (where saves go). Both
// are 32 little-endian int32 values (128 bytes, no header); a shorter file
// reads as zeros beyond its end, and a value that its index does not accept
// leaves the setting as it was.
#pragma once
#include <cstdint>

#include "common/settings.h"      // g_userOption (index 10), g_saveLocation, g_saveFolder
#include "render/render_flags.h"  // g_gpuCompose (index 8)

namespace vt {

inline constexpr int SETTINGS_VALUE_COUNT = 32;
inline constexpr int SETTINGS_FILE_SIZE = SETTINGS_VALUE_COUNT * 4;
inline constexpr const char* ENGINE_SETTINGS_FILE = "\\vtcfg.dat";
inline constexpr const char* SAVE_LOCATION_FILE = "\\vtsfs.dat";

enum MovieBackend : int32_t { MOVIE_MCI = 0, MOVIE_DIRECTSHOW = 1 };
enum ScaleMode : int32_t { SCALE_ORIGINAL = 0, SCALE_FIT = 1, SCALE_COVER = 2, SCALE_STRETCH = 3 };
enum DrawMethod : int32_t { DRAW_GPU_BICUBIC = 0, DRAW_GPU_SHARP = 1, DRAW_CPU_BILINEAR = 2, DRAW_CPU_NEAREST = 3 };

// Texture formats of the Direct3D texture tiles.
inline constexpr uint32_t TEXTURE_FORMAT_A8R8G8B8 = 21;
inline constexpr uint32_t TEXTURE_FORMAT_A4R4G4B4 = 26;
// Texture filters.
inline constexpr int32_t TEXTURE_FILTER_POINT = 1;
inline constexpr int32_t TEXTURE_FILTER_LINEAR = 2;

// "vtcfg.dat" (the SSE switches of indexes 2 and 3 are in g_engineSettings,
// common/engine_settings.h).
extern int32_t g_movieBackend;       // index 0
extern uint8_t g_workerCap;          // index 4: 1 when 0, else 4
extern uint8_t g_displayModeChange;  // index 6: full screen changes the display mode
extern int32_t g_scaleMode;          // index 7
extern int32_t g_presentFilter;      // index 8 ...
extern int32_t g_bilinearScaling;
extern uint8_t g_gpuPresent;
extern uint8_t g_captionDoubleClickReport;    // index 9
extern uint8_t g_noHardwareVertexProcessing;  // index 12
extern uint8_t g_texture16Bit;                // index 13
extern uint32_t g_textureFormat;              // index 13: 26 or 21; 0 until the file is read
extern uint8_t g_textureDithering;            // index 14
extern uint8_t g_disableDesktopComposition;   // index 22
extern uint8_t g_perMonitorDpiAwareness;      // index 23

// The texture-tile limits, set only when "vtcfg.dat" was read.
struct TextureTileSettings {
  int32_t sizeLimit;       // 512
  int32_t smallSizeLimit;  // 256
  int32_t magFilter;       // linear
  int32_t minFilter;       // linear
  int32_t mipFilter;       // point
  uint8_t mipmaps;         // off
};
extern TextureTileSettings g_textureTileSettings;

// Both read the file under g_programFolder; both return 0 (a missing or
// unreadable file keeps every default).
int32_t ReadEngineSettings();
int32_t ReadSaveLocation();

// Applies the 32 values of "vtcfg.dat" in the order the reader does.
void ApplyEngineSettings(const int32_t values[SETTINGS_VALUE_COUNT]);
// Builds g_saveFolder from g_saveLocation (index 21 of "vtsfs.dat") and the
// special folders.
void BuildSaveFolder();

// Every setting of both files back to its default (g_gpuCompose belongs to
// the renderer's flags).
void ResetSettingsFiles();

}  // namespace vt
