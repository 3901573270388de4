#include "shell/program_paths.h"

namespace vt {

char g_programFolder[PROGRAM_PATH_SIZE] = {};

void ResetProgramPaths() { g_programFolder[0] = '\0'; }

}  // namespace vt
