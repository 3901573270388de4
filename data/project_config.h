// The compiled project's configuration ("vtbin\vtcfg.vbn"): the game's
// screen size, window and thread choices, the extension probe orders of the
// resource locator and the caption. Read at start-up before the rest of the
// compiled project.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr int PROJECT_CAPTION_MAX = 128;
inline constexpr const char* PROJECT_CONFIG_FILE = "vtbin\\vtcfg.vbn";

struct ProjectConfig {
  int32_t screenWidth;  // the main window's logical size (the desktop size when the file gives 0 x 0)
  int32_t screenHeight;
  uint8_t mainWindowVisible;
  int32_t imageProbeOrder[5];  // 1 ".png", 2 ".bmp", 3 ".jpg", 4 ".gif", 5 ".psb"; others passed over
  int32_t soundProbeOrder[2];  // 1 ".ogg", 2 ".wav"
  uint8_t framesOnOwnThread;   // the frames run on the script thread
  uint8_t developmentMode;     // corner escape and the error dialog's edit button
  // The sound mode: 0 no sound; 1 and 2 sound on (differing in one failure
  // message); the sound thread sets 1 after its device set-up, 0 after a
  // failed one (media/sound_thread.h).
  uint8_t soundEnabled;
  uint8_t resizable;       // the main window can be resized
  uint8_t mainWindowMode;  // the main-window mode of window creation
};

extern ProjectConfig g_projectConfig;
// The caption, CP932, at most 128 bytes; a single blank when the project
// gives none.
extern char g_projectCaption[PROJECT_CAPTION_MAX + 1];

// Reads the configuration into g_projectConfig, g_projectCaption and the
// main window's record: 0 on success, -1 when the file failed, 1 when a
// value was out of range (reported with the quit flag).
int32_t LoadProjectConfig();
// The same from a block already read (malloc'd; freed here).
int32_t LoadProjectConfigFromBlock(uint8_t* block, uint32_t size);

void ResetProjectConfig();

}  // namespace vt
