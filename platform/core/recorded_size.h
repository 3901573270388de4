// The program file's recorded size: how many bytes of the program file are
// the program itself, so that a game appended after them can be found. The
// value lives in the program's own ELF section ".vt_res" (4 bytes,
// little-endian); it is 4 as built, meaning never stamped, and vtstamp
// writes the program's real size there in the copy it makes.
#pragma once
#include <cstdint>

namespace plat {

// The name of the section and the value of a program never stamped.
inline constexpr const char* RECORDED_SIZE_SECTION = ".vt_res";
inline constexpr uint32_t RECORDED_SIZE_UNSTAMPED = 4;

// The recorded size of the running program (or what a test scripted).
uint32_t RecordedProgramSize();

// Headless only, for tests: the value answered from now on instead of the
// section's.
void ScriptRecordedProgramSize(uint32_t size);

void ResetRecordedSize();

}  // namespace plat
