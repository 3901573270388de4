// The three Flash commands: open sets the host's rectangle and file and
// opens the host window with its control (media/flash_host.h), close
// releases them, status answers about the host or its control.
#pragma once
#include <cstdint>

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

// The root variable the status command reads.
inline constexpr const char* FLASH_ROOT_VARIABLE = "vantar";

int32_t CmdFlashOpen();
int32_t CmdFlashClose();
int32_t CmdFlashStatus();

}  // namespace vt
