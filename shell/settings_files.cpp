/*
 * Reads fixed-size settings files from the program folder as little-endian 32-bit values and turns
 * them into engine globals and the save folder path. Values are zero-filled before reading, so a
 * short file yields zeros for the rest. Most indices take effect only when they hold 0 or 1,
 * otherwise the global keeps its value. ReadSaveLocation reads index 21 of its own file and then
 * always rebuilds the save folder.
 */
#include "shell/settings_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "common/engine_settings.h"
#include "common/program_paths.h"
#include "platform/files/files.h"

namespace vt {

namespace {

constexpr const char* SAVE_FOLDER_TAIL_FORMAT = "\\%s_SaveData\\%s\\save\\";
constexpr const char* SAVE_MAKER_NAME = "MySoftware";
constexpr const char* SAVE_GAME_NAME = "MyGame";

// Reads the 32 values of a settings file in the program folder into a
// zero-filled array; false when the file cannot be opened.
bool ReadSettingsFile(const char* fileName, int32_t values[SETTINGS_VALUE_COUNT]) {
  std::memset(values, 0, sizeof(int32_t) * SETTINGS_VALUE_COUNT);
  const std::string path = std::string(g_programFolder) + fileName;
  const int handle = plat::OpenFileRead(path);
  if (handle == 0) return false;
  uint8_t bytes[SETTINGS_FILE_SIZE] = {};
  int64_t total = 0;
  // ReadFile may return fewer bytes than asked; the loop stops at end of file or on error, and
  // unread bytes stay zero, so they decode as 0.
  while (total < SETTINGS_FILE_SIZE) {
    const int64_t n = plat::ReadFile(handle, bytes + total, SETTINGS_FILE_SIZE - total);
    if (n <= 0) break;
    total += n;
  }
  plat::CloseFile(handle);
  for (int i = 0; i < SETTINGS_VALUE_COUNT; ++i) values[i] = static_cast<int32_t>(ReadLe32(bytes + 4 * i));
  return true;
}

bool IsFlag(int32_t v) { return v == 0 || v == 1; }

void ApplyDrawMethod(int32_t method) {
  // An unknown method changes nothing; the GPU methods leave g_gpuCompose as it was, while the CPU
  // methods clear it.
  switch (method) {
    case DRAW_GPU_BICUBIC:
      g_presentFilter = 3;
      g_bilinearScaling = 1;
      g_gpuPresent = 1;
      break;
    case DRAW_GPU_SHARP:
      g_presentFilter = 2;
      g_bilinearScaling = 1;
      g_gpuPresent = 1;
      break;
    case DRAW_CPU_BILINEAR:
      g_presentFilter = 1;
      g_bilinearScaling = 1;
      g_gpuPresent = 0;
      g_gpuCompose = 0;
      break;
    case DRAW_CPU_NEAREST:
      g_presentFilter = 0;
      g_bilinearScaling = 0;
      g_gpuPresent = 0;
      g_gpuCompose = 0;
      break;
    default:
      break;
  }
}

}  // namespace

void ApplyEngineSettings(const int32_t v[SETTINGS_VALUE_COUNT]) {
  if (IsFlag(v[0])) g_movieBackend = v[0];
  if (IsFlag(v[22])) g_disableDesktopComposition = static_cast<uint8_t>(v[22]);
  if (IsFlag(v[23])) g_perMonitorDpiAwareness = static_cast<uint8_t>(v[23]);
  // Index 1 is not used.
  if (IsFlag(v[2])) g_engineSettings.sseKernels = v[2];
  if (IsFlag(v[3])) g_engineSettings.sse2Kernels = v[3];
  // Only 0 takes effect, capping the workers at 1; any other value leaves the cap unchanged.
  if (v[4] == 0) g_workerCap = 1;
  // Index 5 is not used.
  if (IsFlag(v[6])) g_displayModeChange = v[6] == 0 ? 1 : 0;
  // Shifts the range by one: 0, 1, 2, 3 become 1, 2, 3, 0, so a stored 3 gives scale mode 0.
  if (v[7] >= 0 && v[7] <= 3) g_scaleMode = (v[7] + 1) & 3;
  ApplyDrawMethod(v[8]);
  if (IsFlag(v[9])) g_captionDoubleClickReport = static_cast<uint8_t>(v[9]);
  if (IsFlag(v[10])) g_userOption = v[10];
  if (IsFlag(v[12])) g_noHardwareVertexProcessing = static_cast<uint8_t>(v[12]);
  if (IsFlag(v[13])) {
    g_texture16Bit = static_cast<uint8_t>(v[13]);
    g_textureFormat = v[13] == 1 ? TEXTURE_FORMAT_A4R4G4B4 : TEXTURE_FORMAT_A8R8G8B8;
  }
  if (IsFlag(v[14])) g_textureDithering = static_cast<uint8_t>(v[14]);
  // Index 15 is not used.
  g_textureTileSettings.sizeLimit = 512;
  g_textureTileSettings.smallSizeLimit = 256;
  g_textureTileSettings.magFilter = TEXTURE_FILTER_LINEAR;
  g_textureTileSettings.minFilter = TEXTURE_FILTER_LINEAR;
  g_textureTileSettings.mipFilter = TEXTURE_FILTER_POINT;
  g_textureTileSettings.mipmaps = 0;
}

int32_t ReadEngineSettings() {
  int32_t values[SETTINGS_VALUE_COUNT];
  if (ReadSettingsFile(ENGINE_SETTINGS_FILE, values)) ApplyEngineSettings(values);
  return 0;
}

void BuildSaveFolder() {
  char tail[64];
  // With the names here the tail is \MySoftware_SaveData\MyGame\save\, which fits the 64-byte
  // buffer.
  std::snprintf(tail, sizeof tail, SAVE_FOLDER_TAIL_FORMAT, SAVE_MAKER_NAME, SAVE_GAME_NAME);
  // A special folder that could not be named leaves the saves under the
  // working folder rather than at the root of the drive. The folders are at
  // most 260 bytes, so every form fits the save folder's buffer.
  const char* folder = DEFAULT_SAVE_FOLDER;
  const char* middle = "";
  const char* end = "";
  // Location 1 picks application data, 2 documents, and 3 documents\My Games; each appends the
  // tail, while location 0 keeps the default folder alone.
  if (g_saveLocation == 1 && g_appDataFolder[0] != '\0') {
    folder = g_appDataFolder;
    end = tail;
  } else if ((g_saveLocation == 2 || g_saveLocation == 3) && g_documentsFolder[0] != '\0') {
    folder = g_documentsFolder;
    middle = g_saveLocation == 3 ? "\\My Games" : "";
    end = tail;
  }
  const int n = std::snprintf(g_saveFolder, sizeof g_saveFolder, "%s%s%s", folder, middle, end);
  // A failed or truncated format falls back to the default folder rather than leaving a cut path.
  if (n < 0 || static_cast<size_t>(n) >= sizeof g_saveFolder) std::strcpy(g_saveFolder, DEFAULT_SAVE_FOLDER);
}

int32_t ReadSaveLocation() {
  int32_t values[SETTINGS_VALUE_COUNT];
  // A missing file, or an index 21 outside 0..3, keeps the current location, yet the folder is
  // still rebuilt from it.
  if (ReadSettingsFile(SAVE_LOCATION_FILE, values) && values[21] >= 0 && values[21] <= 3) g_saveLocation = values[21];
  BuildSaveFolder();
  return 0;
}

void ResetSettingsFiles() {
  ResetEngineSettings();
  ResetSettings();
}

}  // namespace vt
