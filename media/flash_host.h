// The Flash host: the window a script opens for a Flash movie, with its
// three commands (open, close, status). No Flash control exists here: the
// host window is a rectangle of the platform layer (platform/desktop/host_rects.h)
// and making the control fails as a missing "atl.dll" does, once per run
// with its message box, so a script sees the open succeed with the movie
// "playing" and 0 frames.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/desktop/host_rects.h"

namespace vt {

inline constexpr uint8_t SLOT_FLASH_OPEN = 23;
inline constexpr uint8_t SLOT_FLASH_CLOSE = 24;
inline constexpr uint8_t SLOT_FLASH_STATUS = 25;

// The open command's argument ids.
inline constexpr int FLASH_ARG_FILE = 0;
inline constexpr int FLASH_ARG_OPEN = 1;
inline constexpr int FLASH_ARG_X = 2;
inline constexpr int FLASH_ARG_Y = 3;
inline constexpr int FLASH_ARG_WIDTH = 4;
inline constexpr int FLASH_ARG_HEIGHT = 5;
inline constexpr int FLASH_ARG_USER_VALUE = 6;
// The status command's: the first given is answered into FLASH_INFO_OUTPUT.
inline constexpr int FLASH_INFO_PLAYING = 0;
inline constexpr int FLASH_INFO_ROOT_VARIABLE = 1;
inline constexpr int FLASH_INFO_X = 2;
inline constexpr int FLASH_INFO_Y = 3;
inline constexpr int FLASH_INFO_WIDTH = 4;
inline constexpr int FLASH_INFO_HEIGHT = 5;
inline constexpr int FLASH_INFO_CURRENT_FRAME = 6;
inline constexpr int FLASH_INFO_USER_VALUE = 7;
inline constexpr int FLASH_INFO_TOTAL_FRAMES = 8;
inline constexpr int FLASH_INFO_OUTPUT = 9;

inline constexpr size_t FLASH_NAME_SIZE = 4096;
// The root variable the status command reads.
inline constexpr const char* FLASH_ROOT_VARIABLE = "vantar";
// "ウィンドウを生成できませんでした。" and "ATL.DLLが見つかりませんでした。" (CP932).
inline constexpr const char* FLASH_NO_WINDOW_TEXT =
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xF0\x90\xB6\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
    "\x82\xB5\x82\xBD\x81\x42";
inline constexpr const char* FLASH_NO_ATL_TEXT =
    "ATL.DLL\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42";

struct FlashHostState {
  plat::HostRect flashWindow;           // 0 while there is none
  char flashFileName[FLASH_NAME_SIZE];  // lower-cased ASCII, '\' separators
  int8_t flashPlaying;                  // 1 after an open
  int32_t flashTotalFrames;
  int32_t flashUserValue;
  int32_t flashX, flashY, flashWidth, flashHeight;  // logical screen pixels
  int32_t flashInstances;                           // live controls (none are ever made)
  uint8_t atlInitialised;                           // the control library was looked for
};
extern FlashHostState g_flashHost;

int32_t CmdFlashOpen();
int32_t CmdFlashClose();
int32_t CmdFlashStatus();

// Makes the control in the host window for the file: its total frames, or
// 0 (always, here: no control library; its box once per run).
int32_t CreateFlashControl(plat::HostRect window, const char* path);
// Release the control, then destroy the host window (also the shutdown).
void ReleaseFlashControl();
void DestroyFlashWindow();
// What the control answers; 0 without one.
int32_t IsFlashPlaying();
int32_t GetFlashCurrentFrame();
int32_t GetFlashRootVariable(const char* name);
// Moves the Flash host window, when there is one, over the drawn picture
// of the main window (after its size changed).
void FitFlashWindow();

void ResetFlashHost();

}  // namespace vt
