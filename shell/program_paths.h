// The program's own paths, filled once at start-up: the program file, and
// the program folder, the drive-form folder of the program file, lower-cased,
// ending in '\'; the working folder under which loose game files are looked
// up; the user's application-data and documents folders.
#pragma once
#include <cstddef>

namespace vt {

inline constexpr size_t PROGRAM_PATH_SIZE = 261;
extern char g_programPath[PROGRAM_PATH_SIZE];    // CP932
extern char g_programFolder[PROGRAM_PATH_SIZE];  // CP932
extern char g_workingFolder[PROGRAM_PATH_SIZE];  // CP932
extern char g_appDataFolder[PROGRAM_PATH_SIZE];
extern char g_documentsFolder[PROGRAM_PATH_SIZE];

void ResetProgramPaths();

}  // namespace vt
