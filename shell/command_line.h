// The game's command line as scripts see it (the slots and the count live
// in shell/startup_state.h): slot 0 the program as it was started, slots
// 1..8 the first eight arguments (empty when absent); later arguments are
// dropped. CP932.
#pragma once
#include <string>
#include <vector>

#include "shell/startup_state.h"

namespace vt {

// The process's arguments as the game sees them (argument 0 the program;
// options of vantir itself already taken out). Set by the entry.
extern std::vector<std::string> g_processArguments;

// Fills g_commandLine and g_argumentCount from g_processArguments.
void CopyCommandLine();

// Forgets the process's arguments (ResetStartUp frees the slots).
void ResetCommandLine();

}  // namespace vt
