// What start-up records for the rest of the run: the command line, the
// start time, the DirectX version and whether the working folder is
// read-only. Read by the system variables.
#pragma once
#include <cstdint>

#include "platform/core/clock.h"

namespace vt {

inline constexpr int COMMAND_LINE_SLOTS = 9;  // slot 0 the program, 1..8 the arguments

// Heap texts (CP932); a null slot reads as the empty text.
extern char* g_commandLine[COMMAND_LINE_SLOTS];
extern int32_t g_argumentCount;   // 0..8
extern uint8_t g_readOnlyFolder;  // the working folder cannot take a new file
extern int32_t g_directXVersion;
extern plat::LocalTime g_startTime;
// (ResetStartUp, shell/startup.h, frees the command line and clears the
// rest.)

}  // namespace vt
