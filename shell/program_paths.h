// The program's own paths, filled once at start-up: the program file, and
// the program folder, the drive-form folder of the program file, lower-cased,
// ending in '\'.
#pragma once
#include <cstddef>

namespace vt {

inline constexpr size_t PROGRAM_PATH_SIZE = 261;
extern char g_programPath[PROGRAM_PATH_SIZE];    // CP932
extern char g_programFolder[PROGRAM_PATH_SIZE];  // CP932

void ResetProgramPaths();

}  // namespace vt
