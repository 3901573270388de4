/*
 * Holds the engine-setting globals at their defaults until the settings reader overwrites them;
 * ResetEngineSettings puts each one back.
 */
#include "common/engine_settings.h"

namespace vt {

EngineSettings g_engineSettings;
int32_t g_movieBackend = MOVIE_DIRECTSHOW;
uint8_t g_workerCap = 4;
uint8_t g_displayModeChange = 0;
int32_t g_scaleMode = SCALE_FIT;
int32_t g_presentFilter = 0;
int32_t g_bilinearScaling = 1;
uint8_t g_gpuPresent = 0;
uint8_t g_captionDoubleClickReport = 0;
uint8_t g_noHardwareVertexProcessing = 0;
uint8_t g_texture16Bit = 0;
uint32_t g_textureFormat = 0;
uint8_t g_textureDithering = 1;
uint8_t g_disableDesktopComposition = 0;
uint8_t g_perMonitorDpiAwareness = 0;
TextureTileSettings g_textureTileSettings = {};

// Each assignment repeats its initializer above. A default changed in only one place makes a reset
// engine differ from a freshly started one.
void ResetEngineSettings() {
  g_engineSettings = EngineSettings{};
  g_movieBackend = MOVIE_DIRECTSHOW;
  g_workerCap = 4;
  g_displayModeChange = 0;
  g_scaleMode = SCALE_FIT;
  g_presentFilter = 0;
  g_bilinearScaling = 1;
  g_gpuPresent = 0;
  g_captionDoubleClickReport = 0;
  g_noHardwareVertexProcessing = 0;
  g_texture16Bit = 0;
  g_textureFormat = 0;
  g_textureDithering = 1;
  g_disableDesktopComposition = 0;
  g_perMonitorDpiAwareness = 0;
  g_textureTileSettings = {};
}

}  // namespace vt
