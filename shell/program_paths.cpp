/*
 * Defines the program's path buffers, which are empty at start; ResetProgramPaths empties each one
 * by clearing its first byte only.
 */
#include "shell/program_paths.h"

namespace vt {

char g_programPath[PROGRAM_PATH_SIZE] = {};
char g_programFolder[PROGRAM_PATH_SIZE] = {};
char g_workingFolder[PROGRAM_PATH_SIZE] = {};
char g_appDataFolder[PROGRAM_PATH_SIZE] = {};
char g_documentsFolder[PROGRAM_PATH_SIZE] = {};

void ResetProgramPaths() {
  g_programPath[0] = '\0';
  g_programFolder[0] = '\0';
  g_workingFolder[0] = '\0';
  g_appDataFolder[0] = '\0';
  g_documentsFolder[0] = '\0';
}

}  // namespace vt
