// The game's command line as scripts see it: nine slots, slot 0 the program
// as it was started, slots 1..8 the first eight arguments (empty when
// absent); later arguments are dropped. CP932.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

inline constexpr int COMMAND_LINE_SLOTS = 9;
extern std::string g_commandLine[COMMAND_LINE_SLOTS];
extern int32_t g_argumentCount;  // arguments in slots 1..8

// The process's arguments as the game sees them (argument 0 the program;
// options of vantir itself already taken out). Set by the entry.
extern std::vector<std::string> g_processArguments;

void CopyCommandLine();

void ResetCommandLine();

}  // namespace vt
