// The appended block of a program file that carries its game: when present
// the program runs in embedded mode and reads its one pack from the program
// file itself, at the recorded size of the program plus the pack offset.
#pragma once
#include <cstdint>

namespace vt {

extern uint8_t g_embeddedData;        // 1 in embedded mode
extern int32_t g_recordedSize;        // the program file's own size, without the block
extern int64_t g_appendedPackOffset;  // the pack's offset from the start of the block

void ResetAppendedBlock();

}  // namespace vt
