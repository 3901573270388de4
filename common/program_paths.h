// The program's own paths and names, filled once at start-up by
// ComputeProgramPaths. All are CP932 byte strings of at most 260 bytes in
// the drive form ("z:\home\user\game\" for "/home/user/game/").
//
// The program folder is the folder of the program file, or the game folder
// named by `vantir --game DIR`; then the program path is that folder
// followed by the program file's name, so that the names of the instance
// locks, which derive from it, are the game's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vt {

inline constexpr size_t PROGRAM_PATH_SIZE = 261;      // 260 bytes and the terminator
extern char g_programPath[PROGRAM_PATH_SIZE];         // lower-cased
extern char g_programFolder[PROGRAM_PATH_SIZE];       // lower-cased, ending in '\'
extern char g_instanceName[PROGRAM_PATH_SIZE];        // g_programPath with ':' for '\'
extern char g_folderInstanceName[PROGRAM_PATH_SIZE];  // g_programFolder with ':' for '\'
extern char g_appDataFolder[PROGRAM_PATH_SIZE];       // empty when it cannot be named in 260 bytes
extern char g_documentsFolder[PROGRAM_PATH_SIZE];
// The folder under which loose game files are looked up: set by start-up,
// or by the compiler bridge to the folder the compiler reports.
extern char g_workingFolder[PROGRAM_PATH_SIZE];
// The program file itself, exact case (for reading the program file and
// starting it again).
extern std::string g_programFile;

// The game folder given with --game (a file-system path), empty without.
extern std::string g_gameFolderOption;

enum ProgramPathsResult : int32_t {
  PATHS_OK = 0,
  PATHS_NO_PROGRAM = -1,  // the program file's path cannot be read
  PATHS_NO_FOLDER = -2,   // the --game folder is not a folder
  PATHS_TOO_LONG = -3,    // the program path or folder exceeds 260 bytes
  PATHS_NOT_CP932 = -4,   // a path holds characters that CP932 lacks
};

// Fills every path and name above but the working folder. On a failure
// nothing is filled; the text that tells the user why is in *problem (CP932).
int32_t ComputeProgramPaths(std::string* problem = nullptr);

void ResetProgramPaths();

}  // namespace vt
