// The user's engine settings ("vtcfg.dat") that the subsystems read: the
// movie back end, the processor features, the worker threads, the screen
// mode and drawing choices, the Direct3D options, desktop composition and
// DPI awareness. The settings reader (shell/settings_files) fills them once
// at start-up; until then they hold the defaults.
#pragma once
#include <cstdint>

namespace vt {

enum MovieBackend : int32_t { MOVIE_MCI = 0, MOVIE_DIRECTSHOW = 1 };
enum ScaleMode : int32_t { SCALE_ORIGINAL = 0, SCALE_FIT = 1, SCALE_COVER = 2, SCALE_STRETCH = 3 };
enum DrawMethod : int32_t { DRAW_GPU_BICUBIC = 0, DRAW_GPU_SHARP = 1, DRAW_CPU_BILINEAR = 2, DRAW_CPU_NEAREST = 3 };

// Texture formats of the Direct3D texture tiles.
inline constexpr uint32_t TEXTURE_FORMAT_A8R8G8B8 = 21;
inline constexpr uint32_t TEXTURE_FORMAT_A4R4G4B4 = 26;
// Texture filters of the GPU pass's samplers (2, anisotropic, samples as
// linear); 0 until "vtcfg.dat" is read, so a game without it samples points.
inline constexpr int32_t TEXTURE_FILTER_POINT = 0;
inline constexpr int32_t TEXTURE_FILTER_LINEAR = 1;

struct EngineSettings {
  int32_t sseKernels = 1;   // index 2: SSE kernels allowed
  int32_t sse2Kernels = 1;  // index 3: SSE2 kernels allowed
};

extern EngineSettings g_engineSettings;

// The other values of "vtcfg.dat", by index.
extern int32_t g_movieBackend;  // index 0
// At most this many workers: 4, or 1 when index 4 is 0 (set before the
// probes compute g_workerCount).
extern uint8_t g_workerCap;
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

// Every value above back to its default.
void ResetEngineSettings();

}  // namespace vt
